// The spill on this PC's disk as it is written: made when the archive
// first fails the writer, a part after another, ended whole with the
// recording.
#include "spill_parts.h"

#include <cstdio>
#include <cstring>

namespace {

// A number from the whole path, the same for any case of its letters, as
// Windows' file names are, and from the file's identity on its volume.
uint32_t ArchiveNumber(const char* path, const FileIdentity& identity) {
    uint32_t number = 2166136261u;
    const auto mix = [&number](unsigned char byte) { number = (number ^ byte) * 16777619u; };
    for (const char* c = path; *c != '\0'; c++) {
        mix(static_cast<unsigned char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c));
    }
    for (int shift = 0; shift < 32; shift += 8) {
        mix(static_cast<unsigned char>(identity.volume >> shift));
    }
    for (int shift = 0; shift < 64; shift += 8) {
        mix(static_cast<unsigned char>(identity.index >> shift));
    }
    return number;
}

// A new part at `path`, at `rate`, its timeline named for the archive and
// the recording's `device`; nothing is left of it if it cannot be made.
bool StartPart(Spill& spill, const char* path, uint32_t rate, const char* device) {
    // A file left at this path is waiting audio of its own, never written over.
    uint32_t foundRate = 0;
    spill.file = {};
    if (LookAtPath(path) != PATH_NOTHING ||
        OpenArchive(spill.file, path, rate, foundRate) != ARCHIVE_OK) {
        spill.file = {};
        return false;
    }
    Timeline& timeline = spill.timeline;
    timeline = {};
    timeline.rate = rate;
    snprintf(timeline.device, sizeof timeline.device, "%s", device);
    strcpy(timeline.archivePath, spill.file.path);
    LabelsFound found;
    timeline.state =
        OpenLabels(timeline.labels, spill.file.path, spill.file.length, timeline.rate, found);
    if (timeline.state != TIMELINE_KEPT || found.lines ||
        !AppendLabel(timeline.labels, spill.owner)) {
        // Without its owner the part could not be joined after a crash.
        CloseLabels(timeline.labels);
        FinaliseArchive(spill.file);
        DeleteFileAtPath(spill.file.path);
        spill.file = {};
        return false;
    }
    return true;
}

} // namespace

bool PartPath(const Spill& spill, uint32_t part, char* path, uint32_t size) {
    const int made =
        part == 1 ? snprintf(path, size, "%s", spill.firstPath)
                  : snprintf(path, size, "%.*s-%" PRIu32 ".wav",
                             static_cast<int>(strlen(spill.firstPath) - 4), spill.firstPath, part);
    return made > 0 && static_cast<uint32_t>(made) < size && PathFits(path);
}

bool SpillPath(const char* folder, const char* archivePath, const FileIdentity& identity,
               char* path, uint32_t size) {
    const char* name = FileNameOf(archivePath);
    // The archive's name without its .wav, which the spill's own follows.
    uint32_t stem = static_cast<uint32_t>(strlen(name));
    if (stem >= 4 && IsWavExtension(name + stem - 4)) {
        stem -= 4;
    }
    const int made = snprintf(path, size, "%s\\%.*s-%08" PRIX32 ".wav", folder,
                              static_cast<int>(stem), name, ArchiveNumber(archivePath, identity));
    return made > 0 && static_cast<uint32_t>(made) < size && PathFits(path);
}

bool OpenSpill(Spill& spill, const ArchiveFile& archive, uint64_t stream, const char* device) {
    spill = {};
    // A full file whose next could not be made: the audio waits for that
    // next file, which has no identity until a Start makes it.
    FileIdentity identity = archive.identity;
    const char* path = archive.path;
    uint32_t from = archive.length;
    char next[PATH_SIZE];
    if (archive.awaitingNextFile && NextArchiveName(archive.path, next, sizeof next)) {
        identity = {};
        path = next;
        from = WAV_HEADER_SIZE;
    }
    char folder[PATH_SIZE];
    uint64_t free = 0;
    if (!SpillFolder(folder, sizeof folder) ||
        !SpillPath(folder, path, identity, spill.firstPath, sizeof spill.firstPath) ||
        (ArchiveFreeSpace(spill.firstPath, free) && free < SPILL_KEEPS_FREE)) {
        return false;
    }
    snprintf(spill.owner, sizeof spill.owner, OWNER_LINE, identity.volume, identity.index, from,
             path);
    if (!StartPart(spill, spill.firstPath, archive.header.sampleRate, device)) {
        return false;
    }
    spill.open = true;
    spill.part = spill.joinPart = 1;
    spill.stream = spill.partStream = stream;
    spill.joined = WAV_HEADER_SIZE;
    return true;
}

bool SpillHasRoom(const Spill& spill) {
    uint64_t free = 0;
    return spill.open && !spill.failed &&
           !(ArchiveFreeSpace(spill.file.path, free) && free < SPILL_KEEPS_FREE);
}

bool MoveSpillOn(Spill& spill) {
    char next[PATH_SIZE];
    if (!PartPath(spill, spill.part + 1, next, sizeof next) || LookAtPath(next) != PATH_NOTHING) {
        spill.failed = true;
        return false;
    }
    const uint32_t rate = spill.timeline.rate;
    char device[sizeof spill.timeline.device];
    memcpy(device, spill.timeline.device, sizeof device);
    const uint32_t length = spill.file.confirmed;
    FinaliseArchive(spill.file);
    CloseLabels(spill.timeline.labels);
    spill.part++;
    spill.partStream += length - WAV_HEADER_SIZE;
    // The full part, if it is the one being joined, is read from now on.
    if (spill.joinPart == spill.part - 1 && !OpenJoinPart(spill)) {
        spill.failed = true;
    }
    if (!StartPart(spill, next, rate, device)) {
        // Nothing more is kept here; what the parts hold is still joined.
        spill.file.length = spill.file.confirmed = WAV_HEADER_SIZE;
        spill.failed = true;
        return false;
    }
    return true;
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

void LabelSpillOutage(Spill& spill, bool full, uint32_t lastedMs, const char* reason) {
    if (spill.part == 1) {
        LabelOutage(spill.timeline, WAV_HEADER_SIZE, full, lastedMs, lastedMs, reason, true);
        return;
    }
    // Only the writer's thread tells it, and never on its stack.
    static Timeline first;
    first = spill.timeline;
    first.labels = {};
    strcpy(first.archivePath, spill.firstPath);
    LabelsFound found;
    // The first part is whole and ours: any label of it stands in its audio.
    first.state = OpenLabels(first.labels, spill.firstPath, UINT32_MAX, first.rate, found);
    LabelOutage(first, WAV_HEADER_SIZE, full, lastedMs, lastedMs, reason, true);
    CloseLabels(first.labels);
}

void EndSpill(Spill& spill, uint32_t agoMs) {
    CloseJoinPart(spill);
    FinaliseArchive(spill.file);
    EndTimeline(spill.timeline, spill.file.confirmed, agoMs);
    spill.open = false;
}
