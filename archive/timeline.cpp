// The label file beside the archive: each label is written and flushed as
// its event happens, after the audio it refers to, so that whatever stops
// the program leaves a timeline that agrees with the archive.
#include "timeline.h"

#include "archive.h"

#include <windows.h>

#include <cstring>

namespace {

// Enough of a label file's start and end to know it and to find its last line.
constexpr DWORD LOOK_SIZE = 1024;

// The label file open for writing, or none.
HANDLE gLabels = INVALID_HANDLE_VALUE;
// How the timeline of the recording under way stands.
TimelineStatus gTimeline = TIMELINE_OFF;
// The label file's length: whole lines only.
uint32_t gLabelsLength;
// The recording's rate, which turns archive lengths into label times.
uint32_t gLabelsRate;
// The recording's device, for the labels of its start and of the seam.
char gLabelsDevice[256];
// A look at the start or the end of an existing label file.
char gLook[LOOK_SIZE];

// The local clock `agoMs` ago, and its offset from UTC at that moment.
LocalTime ClockTime(uint32_t agoMs) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER utc;
    utc.LowPart = now.dwLowDateTime;
    utc.HighPart = now.dwHighDateTime;
    utc.QuadPart -= uint64_t{agoMs} * 10000;
    const FILETIME then = {utc.LowPart, utc.HighPart};
    SYSTEMTIME utcTime;
    SYSTEMTIME local;
    FileTimeToSystemTime(&then, &utcTime);
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utcTime, &local)) {
        local = utcTime;
    }
    // Both kept to the millisecond, so they differ by whole minutes.
    FILETIME localFile;
    SystemTimeToFileTime(&local, &localFile);
    ULARGE_INTEGER localTicks;
    localTicks.LowPart = localFile.dwLowDateTime;
    localTicks.HighPart = localFile.dwHighDateTime;
    const int64_t difference = static_cast<int64_t>(localTicks.QuadPart) -
                               static_cast<int64_t>(utc.QuadPart - utc.QuadPart % 10000);
    return {local.wYear,
            local.wMonth,
            local.wDay,
            local.wHour,
            local.wMinute,
            local.wSecond,
            static_cast<int32_t>(difference / 600000000)};
}

void CloseLabels() {
    if (gLabels != INVALID_HANDLE_VALUE) {
        CloseHandle(gLabels);
        gLabels = INVALID_HANDLE_VALUE;
    }
}

bool MoveTo(uint64_t offset) {
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(gLabels, distance, nullptr, FILE_BEGIN) != 0;
}

bool ReadAt(uint64_t offset, DWORD count) {
    DWORD got = 0;
    return MoveTo(offset) && ReadFile(gLabels, gLook, count, &got, nullptr) && got == count;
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
// that line is dropped. Anything else is some other file, or the labels of
// some other archive, and is left as it is.
TimelineStatus TakeLabels(uint64_t size, uint32_t archiveLength) {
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
    const uint64_t audio =
        FramesToMicroseconds((archiveLength - WAV_HEADER_SIZE) / FRAME_BYTES, gLabelsRate);
    if (!ParseLabelStart(lastLine, static_cast<uint32_t>(lastEnd - lastLine), start) ||
        start > audio) {
        return TIMELINE_FOREIGN;
    }
    const uint64_t whole = tailAt + static_cast<uint64_t>(lastEnd + 1 - gLook);
    if (whole != size && !(MoveTo(whole) && SetEndOfFile(gLabels))) {
        return TIMELINE_FAILED;
    }
    gLabelsLength = static_cast<uint32_t>(whole);
    return TIMELINE_KEPT;
}

// Opens the label file beside the archive at `archivePath`, which is
// `archiveLength` bytes long.
TimelineStatus OpenLabels(const char* archivePath, uint32_t archiveLength) {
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
            ? TakeLabels(static_cast<uint64_t>(size.QuadPart), archiveLength)
            : TIMELINE_FAILED;
    if (state != TIMELINE_KEPT) {
        CloseLabels();
    }
    return state;
}

// Appends one line and flushes it. A line that cannot be written in full is
// taken back, and the timeline given up: later labels without it would
// mislead.
void WriteLabel(const LabelFacts& facts) {
    if (gTimeline != TIMELINE_KEPT) {
        return;
    }
    const char* line = FormatLabel(facts);
    const DWORD size = static_cast<DWORD>(strlen(line));
    DWORD written = 0;
    if (MoveTo(gLabelsLength) && WriteFile(gLabels, line, size, &written, nullptr) &&
        written == size && FlushFileBuffers(gLabels)) {
        gLabelsLength += size;
        return;
    }
    if (MoveTo(gLabelsLength)) {
        SetEndOfFile(gLabels);
    }
    CloseLabels();
    gTimeline = TIMELINE_FAILED;
}

LabelFacts FactsAt(LabelKind kind, uint32_t archiveLength, uint32_t agoMs) {
    return {kind,        (archiveLength - WAV_HEADER_SIZE) / FRAME_BYTES,
            gLabelsRate, ClockTime(agoMs),
            0,           gLabelsDevice,
            nullptr};
}

} // namespace

void StartTimeline(const char* archivePath, uint32_t archiveLength, uint32_t rate,
                   const char* device) {
    CloseLabels();
    gTimeline = TIMELINE_OFF;
    if (archiveLength < WAV_HEADER_SIZE) {
        return; // nothing is stored
    }
    strncpy(gLabelsDevice, device, sizeof gLabelsDevice - 1);
    gLabelsRate = rate;
    gTimeline = OpenLabels(archivePath, archiveLength);
    WriteLabel(FactsAt(LABEL_START, archiveLength, 0));
}

void LabelLoss(uint32_t archiveLength, LabelKind kind, uint32_t lostMs, uint32_t agoMs,
               const char* backAs) {
    if (archiveLength < WAV_HEADER_SIZE) {
        return;
    }
    LabelFacts facts = FactsAt(kind, archiveLength, agoMs);
    facts.lostMs = lostMs;
    facts.device = backAs;
    WriteLabel(facts);
}

void LabelOutage(uint32_t archiveLength, bool full, uint32_t lastedMs, uint32_t agoMs,
                 const char* reason) {
    if (archiveLength < WAV_HEADER_SIZE) {
        return;
    }
    LabelFacts facts = FactsAt(full ? LABEL_DISK_FULL : LABEL_OUT_OF_REACH, archiveLength, agoMs);
    facts.lostMs = lastedMs;
    facts.reason = reason;
    WriteLabel(facts);
}

void LabelLabelsLost(uint32_t archiveLength, uint32_t count) {
    if (archiveLength >= WAV_HEADER_SIZE) {
        LabelFacts facts = FactsAt(LABEL_LABELS_LOST, archiveLength, 0);
        facts.count = count;
        WriteLabel(facts);
    }
}

void ResumeTimeline(const char* archivePath, uint32_t archiveLength) {
    if (gTimeline == TIMELINE_OFF || gTimeline == TIMELINE_FOREIGN) {
        return;
    }
    CloseLabels();
    gTimeline = OpenLabels(archivePath, archiveLength);
}

TimelineStatus TimelineState() {
    return gTimeline;
}

void EndTimeline(uint32_t archiveLength, uint32_t agoMs) {
    if (archiveLength >= WAV_HEADER_SIZE) {
        WriteLabel(FactsAt(LABEL_STOP, archiveLength, agoMs));
    }
    CloseLabels();
    gTimeline = TIMELINE_OFF;
}

void CarryTimeline(const char* fullPath, uint32_t fullLength, const char* nextPath,
                   uint32_t nextLength) {
    if (gTimeline == TIMELINE_OFF) {
        return;
    }
    LabelFacts goesOn = FactsAt(LABEL_GOES_ON, fullLength, 0);
    goesOn.name = nextPath;
    WriteLabel(goesOn);
    CloseLabels();
    // The next file gets a timeline of its own even if the full one had none.
    gTimeline = OpenLabels(nextPath, nextLength);
    LabelFacts continued = FactsAt(LABEL_CONTINUED, nextLength, 0);
    continued.name = fullPath;
    WriteLabel(continued);
}
