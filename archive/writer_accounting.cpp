// The writer's accounting after each write, whether to the archive or to
// this PC's disk: the slots given back, the labels placed where their audio
// stands, the disk's state and the seam told.
#include "writer_steps.h"

#include <algorithm>
#include <cstring>

namespace {

// The length of a file whose audio from `base` bytes on starts at `from` in
// the stream, at `stream`: a label back before `from` stands at `base`, one
// further on than a file can hold at its last whole frame, never wrapped
// round to its start.
uint32_t LengthAt(uint32_t base, uint64_t from, uint64_t stream) {
    const uint64_t most = (UINT32_MAX - base) / FRAME_BYTES * FRAME_BYTES;
    return base + static_cast<uint32_t>(stream > from ? std::min(stream - from, most) : 0);
}

} // namespace

uint32_t ArchiveLengthAt(const Writer& writer, uint64_t stream) {
    // A label back before the 4 GB seam stands at the start of this file.
    return LengthAt(writer.fileBase, writer.fileStream, stream);
}

Timeline& TimelineAt(Writer& writer, uint64_t stream, uint32_t& length) {
    Spill& spill = writer.spill;
    if (spill.open && stream >= spill.stream) {
        // A label back in a part before the one being written stands at
        // its start.
        length = LengthAt(WAV_HEADER_SIZE, spill.partStream, stream);
        return spill.timeline;
    }
    length = ArchiveLengthAt(writer, stream);
    return writer.timeline;
}

void WriteDueLabels(Writer& writer) {
    QueuedLabel label;
    for (;;) {
        LockWriter();
        const bool due = TakeDueLabel(writer.queue, label);
        UnlockWriter();
        if (!due) {
            return;
        }
        uint32_t length = 0;
        Timeline& timeline = TimelineAt(writer, label.at, length);
        if (label.clockMark) {
            LabelClock(timeline, length, label.kind, label.when, label.clock);
        } else {
            LabelLoss(timeline, length, label.kind, label.lostMs, WriterClock() - label.atTick,
                      label.backAs[0] != '\0' ? label.backAs : nullptr);
        }
    }
}

void TellLabelsLost(Writer& writer) {
    LockWriter();
    const uint32_t lost = writer.queue.labelCount == 0 ? writer.queue.labelsLost : 0;
    writer.queue.labelsLost -= lost;
    const uint64_t written = writer.queue.written;
    UnlockWriter();
    uint32_t length = 0;
    Timeline& timeline = TimelineAt(writer, written, length);
    LabelLabelsLost(timeline, length, LABEL_LABELS_LOST, lost);
}

void ReleaseSlotsWritten(Writer& writer, uint32_t slots) {
    LockWriter();
    ReleaseSlots(writer.queue, slots);
    // A full file with no next file to go on in is closed: its length
    // stays the recording's end.
    if (slots > 0 && !writer.spill.open) {
        writer.news.length = ArchivePosition(writer.archive);
    }
    TellKept(writer);
    UnlockWriter();
    WriteDueLabels(writer);
    TellLabelsLost(writer);
}

ArchiveResult ReleaseClaimed(Writer& writer, uint32_t slots) {
    const ArchiveResult result = ClaimWritten(writer.archive);
    if (result == ARCHIVE_OK || result == ARCHIVE_HEADER_FAILED) {
        ReleaseSlotsWritten(writer, slots);
    }
    return result;
}

void TellKept(Writer& writer) {
    writer.news.keptBytes = SpillWaiting(writer.spill);
    writer.news.keeping = writer.spill.open && !writer.spill.failed;
}

void PublishDisk(Writer& writer) {
    LockWriter();
    writer.news.disk = writer.outage.state;
    writer.news.diskFull = writer.outage.full;
    writer.news.outageSince = writer.outage.since;
    writer.news.error = writer.outage.error;
    UnlockWriter();
}

void Failed(Writer& writer, ArchiveResult result) {
    const uint32_t error = writer.archive.writeError;
    NoteWriteFailed(writer.outage, result == ARCHIVE_FULL || MeansFull(error), error,
                    WriterClock());
    PublishDisk(writer);
}

void EndOutage(Writer& writer) {
    OutageEnd end = {};
    const uint32_t now = WriterClock();
    if (!NoteWritten(writer.outage, now, end)) {
        return;
    }
    PublishDisk(writer);
    if (writer.timeline.state == TIMELINE_FAILED) {
        ResumeTimeline(writer.timeline, ArchivePosition(writer.archive));
    }
    LabelOutage(writer.timeline, writer.resumedAt, end.full, end.lastedMs, now - end.since,
                SystemReason(end.error).text, writer.outageKept);
    writer.outageKept = false;
    writer.spillRefused = false;
}

void TellMove(Writer& writer, uint32_t base, uint64_t stream) {
    writer.fileBase = base;
    writer.fileStream = stream;
    // An outage not yet ended began with the next file's first write (one
    // that began before is ended in the file left, before the move): its
    // writing started again at the next file's start, where it is told.
    if (writer.outage.state != DISK_WELL) {
        writer.resumedAt = base;
    }
    CarryTimeline(writer.timeline, writer.archive.leftPath, writer.archive.leftLength,
                  writer.archive.path, base);
    LockWriter();
    writer.news.seams++;
    strcpy(writer.news.path, writer.archive.path);
    UnlockWriter();
}
