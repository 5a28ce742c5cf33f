// The spill read back: joined to the archive part after part as the
// archive takes it, found again at Start, removed once the archive's flush
// confirms the last of it.
#include "spill_parts.h"

#include "archive_steps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Far more parts than this PC's disk holds; a bound on looking for them.
constexpr uint32_t MOST_PARTS = 9999;
// The frame a label's start in microseconds stands at, rounded to the
// nearest; a start past any file's audio stands at the last frame counted.
// The twelve digits of seconds a label line may hold, times a rate, would
// not fit in 64 bits.
uint32_t MicrosecondsToFrames(uint64_t microseconds, uint32_t rate) {
    const uint64_t seconds = microseconds / 1000000;
    if (seconds >= UINT32_MAX) {
        return UINT32_MAX;
    }
    const uint64_t frames = seconds * rate + (microseconds % 1000000 * rate + 500000) / 1000000;
    return static_cast<uint32_t>(std::min<uint64_t>(frames, UINT32_MAX));
}

} // namespace

bool OpenPart(const Spill& spill, uint32_t part, FileHandle& file, uint32_t& length) {
    char path[PATH_SIZE];
    bool made = false;
    uint64_t size = 0;
    if (!PartPath(spill, part, path, sizeof path) ||
        OpenFileAt(path, USE_ARCHIVE, OPENING_EXISTING, file, made).outcome != FILE_DONE) {
        file = NO_FILE;
        return false;
    }
    if (!ReadFileSize(file, size) || size < WAV_HEADER_SIZE) {
        size = WAV_HEADER_SIZE;
    }
    size = std::min<uint64_t>(size, UINT32_MAX);
    length = static_cast<uint32_t>(size - (size - WAV_HEADER_SIZE) % FRAME_BYTES);
    return true;
}

bool OpenJoinPart(Spill& spill) {
    char path[PATH_SIZE];
    if (!OpenPart(spill, spill.joinPart, spill.joinFile, spill.joinLength) ||
        !PartPath(spill, spill.joinPart, path, sizeof path)) {
        return false;
    }
    LabelsFound found;
    OpenLabels(spill.joinLabels, path, spill.joinLength, spill.timeline.rate, found);
    return true;
}

void CloseJoinPart(Spill& spill) {
    CloseLabels(spill.joinLabels);
    if (spill.joinFile != NO_FILE) {
        CloseFileAt(spill.joinFile);
        spill.joinFile = NO_FILE;
    }
}

uint64_t SpillWaiting(const Spill& spill) {
    return spill.open ? spill.partStream + spill.file.confirmed - spill.stream - spill.joined : 0;
}

SpillRead ReadSpill(const Spill& spill, uint32_t ahead, StereoBlock& block, uint32_t& frames) {
    const bool written = spill.joinPart == spill.part;
    const FileHandle file = written ? spill.file.file : spill.joinFile;
    const uint32_t end = written ? spill.file.confirmed : spill.joinLength;
    const uint32_t at = spill.joined + ahead;
    frames = 0;
    if (!spill.open || at >= end) {
        return SPILL_PART_JOINED;
    }
    const uint32_t bytes = std::min<uint32_t>(end - at, sizeof block);
    if (file == NO_FILE || ReadFileAt(file, at, &block, bytes).outcome != FILE_DONE) {
        return SPILL_READ_FAILED;
    }
    frames = bytes / FRAME_BYTES;
    return SPILL_READ;
}

bool NextJoinedLabel(Spill& spill, char* line, uint32_t size, uint32_t& frames) {
    const LabelFile& labels =
        spill.joinPart == spill.part ? spill.timeline.labels : spill.joinLabels;
    for (;;) {
        if (labels.file == NO_FILE || spill.labelsRead >= labels.length) {
            return false;
        }
        const uint32_t bytes = std::min(labels.length - spill.labelsRead, size - 1);
        if (ReadFileAt(labels.file, spill.labelsRead, line, bytes).outcome != FILE_DONE) {
            return false;
        }
        const char* end = static_cast<const char*>(memchr(line, '\n', bytes));
        const uint32_t length = end != nullptr ? static_cast<uint32_t>(end - line) : bytes;
        uint64_t us = 0;
        if (!ParseLabelStart(line, length, us)) {
            // Not one of ours: passed over, as a line longer than any we write.
            spill.labelsRead += length + 1;
            continue;
        }
        frames = MicrosecondsToFrames(us, spill.timeline.rate);
        if (WAV_HEADER_SIZE + uint64_t{frames} * FRAME_BYTES > spill.joined) {
            return false;
        }
        // The first line names the archive: it is no label of the audio.
        const bool owner = spill.labelsRead == 0;
        spill.labelsRead += length + 1;
        line[length] = '\0';
        if (!owner) {
            return true;
        }
    }
}

bool JoinNextPart(Spill& spill) {
    if (!spill.open || spill.joinPart >= spill.part || spill.joined < spill.joinLength) {
        return false;
    }
    CloseJoinPart(spill);
    spill.stream += spill.joinLength - WAV_HEADER_SIZE;
    spill.joinPart++;
    spill.joined = WAV_HEADER_SIZE;
    spill.labelsRead = 0;
    spill.joinLength = 0;
    if (spill.joinPart < spill.part && !OpenJoinPart(spill)) {
        spill.failed = true;
    }
    return true;
}

void RemoveSpill(Spill& spill) {
    CloseJoinPart(spill);
    CloseLabels(spill.timeline.labels);
    CloseArchiveFile(spill.file);
    for (uint32_t part = 1; part <= spill.part; part++) {
        char path[PATH_SIZE];
        char labels[PATH_SIZE];
        if (PartPath(spill, part, path, sizeof path)) {
            DeleteFileAtPath(path);
            if (LabelFileName(path, labels, sizeof labels)) {
                DeleteFileAtPath(labels);
            }
        }
    }
    spill = {};
}

void LeaveSpill(Spill& spill) {
    CloseJoinPart(spill);
    CloseLabels(spill.timeline.labels);
    CloseArchiveFile(spill.file);
    spill = {};
}

bool ReadSpillOwner(const char* spillPath, char* archivePath, uint32_t size) {
    char labels[PATH_SIZE];
    FileHandle file = NO_FILE;
    bool made = false;
    if (!LabelFileName(spillPath, labels, sizeof labels) ||
        OpenFileAt(labels, USE_LABELS, OPENING_EXISTING, file, made).outcome != FILE_DONE) {
        return false;
    }
    // The first line, whole: its start, then the archive's path to its end.
    char owner[sizeof(Spill::owner)] = "";
    uint64_t length = 0;
    const bool read =
        ReadFileSize(file, length) && length > 0 &&
        ReadFileAt(file, 0, owner,
                   static_cast<uint32_t>(std::min<uint64_t>(length, sizeof owner - 1)))
                .outcome == FILE_DONE;
    CloseFileAt(file);
    // Read as a Start reads it, every number in range; the path follows.
    constexpr char NAMES[] = ") the archive ";
    uint32_t volume = 0;
    uint64_t index = 0;
    uint32_t from = 0;
    const char* named =
        read && ReadOwner(owner, volume, index, from) ? strstr(owner, NAMES) : nullptr;
    const char* end = named != nullptr ? strchr(named, '\n') : nullptr;
    if (end == nullptr) {
        return false;
    }
    named += strlen(NAMES);
    const int copied = snprintf(archivePath, size, "%.*s", static_cast<int>(end - named), named);
    return copied > 0 && static_cast<uint32_t>(copied) < size;
}

namespace {

// The spill that waits for the archive as the file `identity`.
SpillFound FindSpillOf(Spill& spill, ArchiveFile& archive, const FileIdentity& identity) {
    spill = {};
    char folder[PATH_SIZE];
    if (!SpillFolder(folder, sizeof folder) ||
        !SpillPath(folder, archive.path, identity, spill.firstPath, sizeof spill.firstPath) ||
        LookAtPath(spill.firstPath) != PATH_FILE) {
        spill = {};
        return SPILL_NOTHING;
    }
    // Its first line names the file it waits for. Only read: a spill that
    // is not this archive's is left as it is, its label file with it.
    char labelsPath[PATH_SIZE];
    FileHandle labels = NO_FILE;
    bool made = false;
    uint64_t size = 0;
    uint32_t volume = 0;
    uint64_t index = 0;
    uint32_t from = 0;
    const bool named =
        LabelFileName(spill.firstPath, labelsPath, sizeof labelsPath) &&
        OpenFileAt(labelsPath, USE_LABELS, OPENING_EXISTING, labels, made).outcome == FILE_DONE &&
        ReadFileSize(labels, size) && size > 0 &&
        ReadFileAt(labels, 0, spill.owner,
                   static_cast<uint32_t>(std::min<uint64_t>(size, sizeof spill.owner - 1)))
                .outcome == FILE_DONE &&
        ReadOwner(spill.owner, volume, index, from);
    if (labels != NO_FILE) {
        CloseFileAt(labels);
    }
    if (!named || volume != identity.volume || index != identity.index) {
        spill = {};
        return SPILL_KEPT;
    }
    const char* end = strchr(spill.owner, '\n');
    spill.owner[end != nullptr ? end - spill.owner + 1 : 0] = '\0';
    // Its last part takes the new recording's audio after it; the parts
    // before it are joined first, read from their files.
    char path[PATH_SIZE];
    spill.part = 1;
    while (spill.part < MOST_PARTS && PartPath(spill, spill.part + 1, path, sizeof path) &&
           LookAtPath(path) == PATH_FILE) {
        spill.part++;
    }
    const uint32_t rate = archive.header.sampleRate;
    spill.timeline.rate = rate;
    spill.joinPart = 1;
    // A last part that filled up just before a crash, its next not yet
    // made, is kept as it is, as one that cannot be opened.
    uint32_t foundRate = 0;
    if (!PartPath(spill, spill.part, spill.file.path, sizeof spill.file.path) ||
        OpenArchiveFile(spill.file, rate, foundRate) != ARCHIVE_OK) {
        spill = {};
        return SPILL_KEPT;
    }
    LabelsFound found;
    for (uint32_t part = 1; part < spill.part; part++) {
        FileHandle file = NO_FILE;
        uint32_t length = 0;
        if (!OpenPart(spill, part, file, length)) {
            CloseJoinPart(spill);
            CloseArchiveFile(spill.file);
            spill = {};
            return SPILL_KEPT;
        }
        if (part == 1) {
            spill.joinFile = file;
            spill.joinLength = length;
            OpenLabels(spill.joinLabels, spill.firstPath, length, rate, found);
        } else {
            CloseFileAt(file);
        }
        spill.partStream += length - WAV_HEADER_SIZE;
    }
    // A spill that began below what the archive's header claims, with other
    // audio there, is another recording's: kept, as a spill of another file.
    const bool written = spill.part == 1;
    const uint64_t audio = spill.partStream + spill.file.confirmed - WAV_HEADER_SIZE;
    if (!ArchiveHoldsSpill(archive, from, audio, written ? spill.file.file : spill.joinFile,
                           written ? spill.file.confirmed : spill.joinLength)) {
        CloseJoinPart(spill);
        CloseArchiveFile(spill.file);
        spill = {};
        return SPILL_KEPT;
    }
    // What the archive holds past the length it had when the spill began was
    // written and never confirmed, or confirmed by a join a crash cut short:
    // the spill holds that audio, confirmed, and is joined over it.
    if (from >= WAV_HEADER_SIZE && from < archive.length &&
        (from - WAV_HEADER_SIZE) % FRAME_BYTES == 0) {
        archive.length = archive.confirmed = from;
    }
    spill.open = true;
    spill.joined = WAV_HEADER_SIZE;
    return SPILL_JOINS;
}

} // namespace

SpillFound FindSpill(Spill& spill, ArchiveFile& archive) {
    const SpillFound found = FindSpillOf(spill, archive, archive.identity);
    // A file made new here may be the next of a full one, for which audio
    // waits from when that next file could not be made.
    if (found == SPILL_NOTHING && archive.length == WAV_HEADER_SIZE && archive.lastWritten == 0) {
        return FindSpillOf(spill, archive, {});
    }
    return found;
}
