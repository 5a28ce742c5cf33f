// The label file's own operations. An existing file is read only at its start
// and its end, so that a timeline of years opens as fast as a new one.
#include "label_file.h"

#include "archive.h"

#include <windows.h>

#include <cstring>

namespace {

// Enough of a label file's start and end to know it and to find its last line.
constexpr DWORD LOOK_SIZE = 1024;

// The label file open for writing, or none.
HANDLE gLabels = INVALID_HANDLE_VALUE;
// The label file's length: whole lines only.
uint32_t gLabelsLength;
// A look at the start or the end of an existing label file.
char gLook[LOOK_SIZE];

bool SeekLabels(uint64_t offset) {
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(gLabels, distance, nullptr, FILE_BEGIN) != 0;
}

bool ReadAt(uint64_t offset, DWORD count) {
    DWORD got = 0;
    return SeekLabels(offset) && ReadFile(gLabels, gLook, count, &got, nullptr) && got == count;
}

// The file ends at `length`: whatever a write cut short left after it goes.
bool CutTo(uint64_t length) {
    gLabelsLength = static_cast<uint32_t>(length);
    return SeekLabels(length) && SetEndOfFile(gLabels);
}

// The last line end in gLook before `end`, or null.
const char* LastLineEnd(const char* end) {
    while (end > gLook && end[-1] != '\n') {
        end--;
    }
    return end > gLook ? end - 1 : nullptr;
}

// An existing file is taken if it starts with a label line and its last whole
// line stands within the archive's audio; what a write cut short left after
// that line is dropped. One that holds no more than a crash left of its
// first line is started anew. Anything else is some other file, or the
// labels of some other archive, and is left as it is.
TimelineStatus TakeLabels(uint64_t size, uint32_t archiveLength, uint32_t rate,
                          LabelsFound& found) {
    gLabelsLength = 0;
    if (size == 0) {
        return TIMELINE_KEPT;
    }
    if (size > UINT32_MAX) {
        return TIMELINE_FOREIGN;
    }
    const DWORD head = size < LOOK_SIZE ? static_cast<DWORD>(size) : LOOK_SIZE;
    if (!ReadAt(0, head)) {
        return TIMELINE_FAILED;
    }
    const char* firstEnd = static_cast<const char*>(memchr(gLook, '\n', head));
    if (firstEnd == nullptr && size == head && IsCutOffLabel(gLook, head)) {
        return CutTo(0) ? TIMELINE_KEPT : TIMELINE_FAILED;
    }
    uint64_t start = 0;
    if (firstEnd == nullptr ||
        !ParseLabelStart(gLook, static_cast<uint32_t>(firstEnd - gLook), start)) {
        return TIMELINE_FOREIGN;
    }
    const uint64_t tailAt = size - head;
    if (!ReadAt(tailAt, head)) {
        return TIMELINE_FAILED;
    }
    const char* lastEnd = LastLineEnd(gLook + head);
    const char* before = lastEnd == nullptr ? nullptr : LastLineEnd(lastEnd);
    if (lastEnd == nullptr || (before == nullptr && tailAt > 0)) {
        return TIMELINE_FOREIGN;
    }
    const char* lastLine = before == nullptr ? gLook : before + 1;
    const uint32_t lastLength = static_cast<uint32_t>(lastEnd - lastLine);
    const uint64_t audio =
        FramesToMicroseconds((archiveLength - WAV_HEADER_SIZE) / FRAME_BYTES, rate);
    if (!ParseLabelStart(lastLine, lastLength, start) || start > audio) {
        return TIMELINE_FOREIGN;
    }
    found = {true, start, LabelEndsRecording(lastLine, lastLength)};
    const uint64_t whole = tailAt + static_cast<uint64_t>(lastEnd + 1 - gLook);
    gLabelsLength = static_cast<uint32_t>(whole);
    return whole == size || CutTo(whole) ? TIMELINE_KEPT : TIMELINE_FAILED;
}

} // namespace

void CloseLabels() {
    if (gLabels != INVALID_HANDLE_VALUE) {
        CloseHandle(gLabels);
        gLabels = INVALID_HANDLE_VALUE;
    }
}

TimelineStatus OpenLabels(const char* archivePath, uint32_t archiveLength, uint32_t rate,
                          LabelsFound& found) {
    found = {};
    char name[PATH_SIZE];
    wchar_t wide[PATH_UNITS];
    if (!LabelFileName(archivePath, name, sizeof name) || !WidePath(name, wide)) {
        return TIMELINE_FAILED;
    }
    // Others may read it while it grows; nobody else writes it.
    gLabels = CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (gLabels == INVALID_HANDLE_VALUE) {
        return TIMELINE_FAILED;
    }
    LARGE_INTEGER size;
    const TimelineStatus state =
        GetFileSizeEx(gLabels, &size)
            ? TakeLabels(static_cast<uint64_t>(size.QuadPart), archiveLength, rate, found)
            : TIMELINE_FAILED;
    if (state != TIMELINE_KEPT) {
        CloseLabels();
    }
    return state;
}

// A line that cannot be written in full is taken back.
bool AppendLabel(const char* line) {
    const DWORD size = static_cast<DWORD>(strlen(line));
    DWORD written = 0;
    if (SeekLabels(gLabelsLength) && WriteFile(gLabels, line, size, &written, nullptr) &&
        written == size && FlushFileBuffers(gLabels)) {
        gLabelsLength += size;
        return true;
    }
    CutTo(gLabelsLength);
    return false;
}
