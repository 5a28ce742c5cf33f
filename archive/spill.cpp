// The spill on this PC's disk: made when the archive first fails the
// writer, read back as the archive takes it, removed once the archive's
// flush confirms the last of it.
#include "spill.h"

#include "archive_steps.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// The first line of a spill's label file, which names its archive: the
// file it is (its volume and index) and its length when the spill began,
// then its path; written, and read back.
constexpr char OWNER_LINE[] = "0.000000\t0.000000\tKept on this PC (file %08" PRIX32 "-%016" PRIX64
                              ", from byte %" PRIu32 ") the archive %s\n";
constexpr char OWNER_READ[] =
    "0.000000\t0.000000\tKept on this PC (file %8" SCNx32 "-%16" SCNx64 ", from byte %" SCNu32 ")";

// A number from the whole path, the same for any case of its letters, as
// Windows' file names are.
uint32_t PathNumber(const char* path) {
    uint32_t number = 2166136261u;
    for (const char* c = path; *c != '\0'; c++) {
        const char lower = *c >= 'A' && *c <= 'Z' ? static_cast<char>(*c - 'A' + 'a') : *c;
        number = (number ^ static_cast<unsigned char>(lower)) * 16777619u;
    }
    return number;
}

bool WriteOwner(Spill& spill, const ArchiveFile& archive) {
    char line[PATH_SIZE + 160];
    snprintf(line, sizeof line, OWNER_LINE, archive.identity.volume, archive.identity.index,
             archive.length, archive.path);
    return AppendLabel(spill.timeline.labels, line);
}

} // namespace

bool SpillPath(const char* folder, const char* archivePath, char* path, uint32_t size) {
    const char* name = archivePath;
    for (const char* c = archivePath; *c != '\0'; c++) {
        if (*c == '\\' || *c == '/' || *c == ':') {
            name = c + 1;
        }
    }
    // The archive's name without its .wav, which the spill's own follows.
    uint32_t stem = static_cast<uint32_t>(strlen(name));
    if (stem >= 4 && (name[stem - 4] == '.') && (name[stem - 3] | 0x20) == 'w' &&
        (name[stem - 2] | 0x20) == 'a' && (name[stem - 1] | 0x20) == 'v') {
        stem -= 4;
    }
    const int made = snprintf(path, size, "%s\\%.*s-%08" PRIX32 ".wav", folder,
                              static_cast<int>(stem), name, PathNumber(archivePath));
    return made > 0 && static_cast<uint32_t>(made) < size && PathFits(path);
}

bool OpenSpill(Spill& spill, const ArchiveFile& archive, uint64_t stream, const char* device) {
    spill = {};
    char folder[PATH_SIZE];
    char path[PATH_SIZE];
    uint64_t free = 0;
    if (!SpillFolder(folder, sizeof folder) ||
        !SpillPath(folder, archive.path, path, sizeof path) ||
        (ArchiveFreeSpace(path, free) && free < SPILL_KEEPS_FREE)) {
        return false;
    }
    // A spill left at this path is waiting audio of its own, never written over.
    if (LookAtPath(path) != PATH_NOTHING) {
        return false;
    }
    uint32_t foundRate = 0;
    if (OpenArchive(spill.file, path, archive.header.sampleRate, foundRate) != ARCHIVE_OK) {
        return false;
    }
    Timeline& timeline = spill.timeline;
    timeline = {};
    timeline.rate = archive.header.sampleRate;
    snprintf(timeline.device, sizeof timeline.device, "%s", device);
    strcpy(timeline.archivePath, spill.file.path);
    LabelsFound found;
    timeline.state =
        OpenLabels(timeline.labels, spill.file.path, spill.file.length, timeline.rate, found);
    if (timeline.state != TIMELINE_KEPT || found.lines || !WriteOwner(spill, archive)) {
        // Without its owner the spill could not be joined after a crash.
        CloseLabels(timeline.labels);
        FinaliseArchive(spill.file);
        DeleteFileAtPath(spill.file.path);
        return false;
    }
    spill.open = true;
    spill.stream = stream;
    spill.joined = WAV_HEADER_SIZE;
    return true;
}

bool SpillHasRoom(const Spill& spill) {
    uint64_t free = 0;
    return spill.open && !spill.failed && ArchiveHasRoomFor(spill.file, sizeof(StereoBlock)) &&
           !(ArchiveFreeSpace(spill.file.path, free) && free < SPILL_KEEPS_FREE);
}

ArchiveResult SpillFrames(Spill& spill, const StereoBlock& block, uint32_t frames) {
    const ArchiveResult result = WriteFrames(spill.file, block, frames);
    spill.failed = spill.failed || result != ARCHIVE_OK;
    return result;
}

ArchiveResult ClaimSpilled(Spill& spill) {
    const ArchiveResult result = ClaimWritten(spill.file);
    // A header that failed leaves the audio confirmed: it is joined all the same.
    spill.failed = spill.failed || result == ARCHIVE_WRITE_FAILED;
    return result;
}

uint32_t SpillWaiting(const Spill& spill) {
    return spill.open ? spill.file.confirmed - spill.joined : 0;
}

uint32_t ReadSpill(const Spill& spill, uint32_t ahead, StereoBlock& block) {
    const uint32_t at = spill.joined + ahead;
    if (!spill.open || at >= spill.file.confirmed) {
        return 0;
    }
    const uint32_t bytes = std::min<uint32_t>(spill.file.confirmed - at, sizeof block);
    return spill.file.file != NO_FILE &&
                   ReadFileAt(spill.file.file, at, &block, bytes).outcome == FILE_DONE
               ? bytes / FRAME_BYTES
               : 0;
}

bool NextJoinedLabel(Spill& spill, char* line, uint32_t size, uint32_t& frames) {
    const LabelFile& labels = spill.timeline.labels;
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
        frames = static_cast<uint32_t>((us * spill.timeline.rate + 500000) / 1000000);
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

void RemoveSpill(Spill& spill) {
    CloseLabels(spill.timeline.labels);
    CloseArchiveFile(spill.file);
    DeleteFileAtPath(spill.file.path);
    char name[PATH_SIZE];
    if (LabelFileName(spill.file.path, name, sizeof name)) {
        DeleteFileAtPath(name);
    }
    spill = {};
}

SpillFound FindSpill(Spill& spill, ArchiveFile& archive) {
    spill = {};
    char folder[PATH_SIZE];
    char path[PATH_SIZE];
    if (!SpillFolder(folder, sizeof folder) ||
        !SpillPath(folder, archive.path, path, sizeof path) || LookAtPath(path) != PATH_FILE) {
        return SPILL_NOTHING;
    }
    uint32_t foundRate = 0;
    if (OpenArchive(spill.file, path, archive.header.sampleRate, foundRate) != ARCHIVE_OK) {
        return SPILL_OTHER_ARCHIVE;
    }
    // Its first line names the file it waits for.
    LabelFile labels = {};
    LabelsFound found;
    char line[PATH_SIZE + 160] = "";
    uint32_t volume = 0;
    uint64_t index = 0;
    uint32_t from = 0;
    const bool named =
        OpenLabels(labels, path, spill.file.length, archive.header.sampleRate, found) ==
            TIMELINE_KEPT &&
        ReadFileAt(labels.file, 0, line, std::min<uint32_t>(labels.length, sizeof line - 1))
                .outcome == FILE_DONE &&
        sscanf(line, OWNER_READ, &volume, &index, &from) == 3;
    CloseLabels(labels);
    if (!named || volume != archive.identity.volume || index != archive.identity.index) {
        CloseArchiveFile(spill.file);
        spill = {};
        return SPILL_OTHER_ARCHIVE;
    }
    // What the archive holds past the length it had when the spill began was
    // written and never confirmed: the spill holds that audio, confirmed,
    // and is joined over it.
    if (from >= WAV_HEADER_SIZE && from < archive.length &&
        (from - WAV_HEADER_SIZE) % FRAME_BYTES == 0) {
        archive.length = archive.confirmed = from;
    }
    spill.open = true;
    spill.joined = WAV_HEADER_SIZE;
    return SPILL_JOINS;
}

void EndSpill(Spill& spill, uint32_t agoMs) {
    FinaliseArchive(spill.file);
    EndTimeline(spill.timeline, spill.file.confirmed, agoMs);
    spill.open = false;
}
