// The label file's own operations over the plain file calls.
#include "label_file.h"

#include "label_text.h"
#include "wav_header.h"

#include <algorithm>
#include <cstring>

namespace {

// Enough of a label file's start and end to know it and to find its last line.
constexpr uint32_t LOOK_SIZE = 1024;

// A look at the start or the end of an existing label file.
struct LabelLook {
    char bytes[LOOK_SIZE];
};

bool ReadAt(const LabelFile& labels, uint64_t offset, uint32_t count, LabelLook& look) {
    return ReadFileAt(labels.file, offset, look.bytes, count).outcome == FILE_DONE;
}

// The file ends at `length`: whatever a write cut short left after it goes.
bool CutTo(LabelFile& labels, uint64_t length) {
    labels.length = static_cast<uint32_t>(length);
    return CutFileAt(labels.file, length).outcome == FILE_DONE;
}

// The last line end in the look before `end`, or null.
const char* LastLineEnd(const LabelLook& look, const char* end) {
    while (end > look.bytes && end[-1] != '\n') {
        end--;
    }
    return end > look.bytes ? end - 1 : nullptr;
}

// An existing file is taken if it starts with a label line and its last whole
// line stands within the archive's audio; what a write cut short left after
// that line is dropped. One that holds no more than a crash left of its
// first line is started anew. Anything else is some other file, or the
// labels of some other archive, and is left as it is.
TimelineStatus TakeLabels(LabelFile& labels, uint64_t size, uint32_t archiveLength, uint32_t rate,
                          LabelsFound& found) {
    LabelLook look;
    labels.length = 0;
    if (size == 0) {
        return TIMELINE_KEPT;
    }
    if (size > UINT32_MAX) {
        return TIMELINE_FOREIGN;
    }
    const uint32_t head = size < LOOK_SIZE ? static_cast<uint32_t>(size) : LOOK_SIZE;
    if (!ReadAt(labels, 0, head, look)) {
        return TIMELINE_FAILED;
    }
    const char* firstEnd = static_cast<const char*>(memchr(look.bytes, '\n', head));
    if (firstEnd == nullptr && size == head && IsCutOffLabel(look.bytes, head)) {
        return CutTo(labels, 0) ? TIMELINE_KEPT : TIMELINE_FAILED;
    }
    uint64_t start = 0;
    if (firstEnd == nullptr ||
        !ParseLabelStart(look.bytes, static_cast<uint32_t>(firstEnd - look.bytes), start)) {
        return TIMELINE_FOREIGN;
    }
    const uint64_t tailAt = size - head;
    if (!ReadAt(labels, tailAt, head, look)) {
        return TIMELINE_FAILED;
    }
    const char* lastEnd = LastLineEnd(look, look.bytes + head);
    const char* before = lastEnd == nullptr ? nullptr : LastLineEnd(look, lastEnd);
    if (lastEnd == nullptr || (before == nullptr && tailAt > 0)) {
        return TIMELINE_FOREIGN;
    }
    const char* lastLine = before == nullptr ? look.bytes : before + 1;
    const uint32_t lastLength = static_cast<uint32_t>(lastEnd - lastLine);
    const uint64_t audio =
        FramesToMicroseconds((archiveLength - WAV_HEADER_SIZE) / FRAME_BYTES, rate);
    if (!ParseLabelStart(lastLine, lastLength, start) || start > audio) {
        return TIMELINE_FOREIGN;
    }
    found = {true, start, LabelEndsRecording(lastLine, lastLength)};
    const uint64_t whole = tailAt + static_cast<uint64_t>(lastEnd + 1 - look.bytes);
    labels.length = static_cast<uint32_t>(whole);
    return whole == size || CutTo(labels, whole) ? TIMELINE_KEPT : TIMELINE_FAILED;
}

} // namespace

void CloseLabels(LabelFile& labels) {
    if (labels.file != NO_FILE) {
        CloseFileAt(labels.file);
        labels.file = NO_FILE;
    }
}

TimelineStatus OpenLabels(LabelFile& labels, const char* archivePath, uint32_t archiveLength,
                          uint32_t rate, LabelsFound& found) {
    found = {};
    CloseLabels(labels);
    char name[PATH_SIZE];
    if (!LabelFileName(archivePath, name, sizeof name) || !PathFits(name)) {
        return TIMELINE_FAILED;
    }
    // Others may read it while it grows; nobody else writes it.
    bool made = false;
    if (OpenFileAt(name, USE_LABELS, OPENING_ANY, labels.file, made).outcome != FILE_DONE) {
        labels.file = NO_FILE;
        return TIMELINE_FAILED;
    }
    uint64_t size = 0;
    const TimelineStatus state = ReadFileSize(labels.file, size)
                                     ? TakeLabels(labels, size, archiveLength, rate, found)
                                     : TIMELINE_FAILED;
    if (state != TIMELINE_KEPT) {
        CloseLabels(labels);
    }
    return state;
}

// A line that cannot be written in full is taken back.
bool AppendLabel(LabelFile& labels, const char* line) {
    const uint32_t size = static_cast<uint32_t>(strlen(line));
    if (labels.file != NO_FILE &&
        WriteFileAt(labels.file, labels.length, line, size).outcome == FILE_DONE &&
        FlushFileAt(labels.file).outcome == FILE_DONE) {
        labels.length += size;
        return true;
    }
    if (labels.file != NO_FILE) {
        CutTo(labels, labels.length);
    }
    return false;
}

bool CutLabelsPast(LabelFile& labels, uint64_t us, uint32_t& at) {
    LabelLook look;
    uint32_t cut = labels.length;
    uint32_t end = labels.length;
    // Line by line from the end, back to one that stands before `us`: the
    // labels of the recording the audio kept belongs to.
    while (end > 0) {
        const uint32_t from = end > LOOK_SIZE ? end - LOOK_SIZE : 0;
        if (!ReadAt(labels, from, end - from, look)) {
            return false;
        }
        const char* lineEnd = look.bytes + (end - from) - 1;
        const char* before = LastLineEnd(look, lineEnd);
        if (before == nullptr && from > 0) {
            break; // longer than any line of ours: not joined
        }
        const char* line = before == nullptr ? look.bytes : before + 1;
        uint64_t start = 0;
        if (!ParseLabelStart(line, static_cast<uint32_t>(lineEnd - line), start) || start < us) {
            break;
        }
        const uint32_t lineAt = from + static_cast<uint32_t>(line - look.bytes);
        cut = start > us ? lineAt : cut;
        end = lineAt;
    }
    at = end;
    return cut == labels.length || CutTo(labels, cut);
}

bool HoldsLabel(const LabelFile& labels, uint32_t from, uint32_t to, const char* line) {
    const size_t size = strlen(line);
    LabelLook look;
    while (from < to) {
        const uint32_t count = std::min(to - from, LOOK_SIZE);
        if (!ReadAt(labels, from, count, look)) {
            return false;
        }
        const char* end = static_cast<const char*>(memchr(look.bytes, '\n', count));
        if (end == nullptr) {
            return false;
        }
        const uint32_t length = static_cast<uint32_t>(end + 1 - look.bytes);
        if (length == size && memcmp(look.bytes, line, size) == 0) {
            return true;
        }
        from += length;
    }
    return false;
}

bool CutLabelsBack(LabelFile& labels, uint32_t length) {
    return labels.file != NO_FILE && length <= labels.length && CutTo(labels, length) &&
           FlushFileAt(labels.file).outcome == FILE_DONE;
}
