// The writer's work with the spill: what waits goes to this PC's disk while
// the archive fails it, and is joined to the archive, labels and all, once
// the archive is back, before any audio after it.
#include "writer_steps.h"

#include <cstring>

namespace {

// Blocks joined for one flush of the archive: 2 MiB, 12 s of audio at
// 44100 Hz, so that joining runs at many times real time on any disk.
constexpr uint32_t JOIN_BLOCKS = 16;

// What a step of joining wrote, `bytes` of the spill, is claimed in the
// archive; once a flush confirms it, the outage is told, then the labels of
// that audio where it now stands. False if the archive failed.
bool ClaimJoined(Writer& writer, uint32_t bytes) {
    const ArchiveResult claimed = ClaimWritten(writer.archive);
    if (claimed != ARCHIVE_OK && claimed != ARCHIVE_HEADER_FAILED) {
        Failed(writer, claimed);
        return false;
    }
    Spill& spill = writer.spill;
    if (claimed == ARCHIVE_OK) {
        EndOutage(writer);
    }
    spill.joined += bytes;
    char line[1024];
    uint32_t frames = 0;
    while (NextJoinedLabel(spill, line, sizeof line, frames)) {
        JoinLabel(writer.timeline,
                  ArchiveLengthAt(writer, spill.stream + uint64_t{frames} * FRAME_BYTES), line,
                  static_cast<uint32_t>(strlen(line)));
    }
    JoinNextPart(spill);
    LockWriter();
    writer.news.length = ArchivePosition(writer.archive);
    TellKept(writer);
    UnlockWriter();
    if (claimed != ARCHIVE_OK) {
        Failed(writer, claimed);
        return false;
    }
    return true;
}

} // namespace

void SpillBatch(Writer& writer, uint32_t first, uint32_t slots) {
    Spill& spill = writer.spill;
    if (!spill.open) {
        // Only the writer moves `written`.
        if (!OpenSpill(spill, writer.archive, writer.queue.written, writer.timeline.device)) {
            writer.spillRefused = true;
            return;
        }
    }
    writer.outageKept = true;
    uint32_t written = 0;
    bool full = false;
    for (uint32_t n = 0; n < slots; n++) {
        const uint32_t slot = (first + n) % QUEUE_BLOCKS;
        const uint32_t bytes = writer.queue.frames[slot] * FRAME_BYTES;
        const uint32_t limit = writer.spillPartLimit;
        full = !ArchiveHasRoomFor(spill.file, bytes) ||
               (limit != 0 && uint64_t{spill.file.length} + bytes > limit);
        if (full) {
            break;
        }
        // A failed write leaves the spill at what it confirmed: nothing of
        // this batch is given back, and what waits stays for the archive.
        if (SpillFrames(spill, writer.audio[slot], bytes / FRAME_BYTES) != ARCHIVE_OK) {
            LockWriter();
            TellKept(writer);
            UnlockWriter();
            return;
        }
        written++;
    }
    const ArchiveResult claimed = ClaimSpilled(spill);
    if (claimed == ARCHIVE_OK || claimed == ARCHIVE_HEADER_FAILED) {
        ReleaseSlotsWritten(writer, written);
        // The rest goes on in the spill's next part.
        if (full) {
            MoveSpillOn(spill);
        }
    }
}

void JoinSpill(Writer& writer) {
    Spill& spill = writer.spill;
    writer.spillUnread = false;
    if (writer.outage.state == DISK_WELL) {
        writer.resumedAt = ArchivePosition(writer.archive);
    }
    uint64_t stream = spill.stream + (spill.joined - WAV_HEADER_SIZE);
    uint32_t ahead = 0;
    for (uint32_t n = 0; n < JOIN_BLOCKS; n++) {
        uint32_t frames = 0;
        const SpillRead read = ReadSpill(spill, ahead, writer.joining, frames);
        if (read == SPILL_READ_FAILED) {
            // This PC's disk would not give the audio back: what was joined
            // is claimed, and the rest read again later, waiting where it
            // is. The archive did not fail: it is not opened again, and no
            // outage of it is told.
            if (ClaimJoined(writer, ahead)) {
                writer.spillUnread = true;
                writer.spillNextRead = WriterClock() + ARCHIVE_RETRY_MS;
            }
            return;
        }
        if (read == SPILL_PART_JOINED) {
            break;
        }
        const uint32_t bytes = frames * FRAME_BYTES;
        if (!ArchiveHasRoomFor(writer.archive, bytes)) {
            // The full file's share first, as a batch's is.
            if (!ClaimJoined(writer, ahead)) {
                return;
            }
            ahead = 0;
        }
        const ArchiveResult result = WriteFrames(writer.archive, writer.joining, frames);
        if (result == ARCHIVE_NEXT_FILE) {
            TellMove(writer, ArchivePosition(writer.archive) - bytes, stream);
        } else if (result != ARCHIVE_OK) {
            Failed(writer, result);
            return;
        }
        ahead += bytes;
        stream += bytes;
    }
    ClaimJoined(writer, ahead);
}

void DropJoinedSpill(Writer& writer) {
    RemoveSpill(writer.spill);
    LockWriter();
    TellKept(writer);
    UnlockWriter();
}
