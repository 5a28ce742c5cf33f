// The writer's side: the batches of audio, their flushes and headers, the
// labels after them, the seam, and the disk that fails it, tried again.
#include "writer.h"

#include <cstring>

namespace {

// Writes the labels whose audio is on the disk, where that audio is.
void WriteDueLabels(Writer& writer) {
    QueuedLabel label;
    for (;;) {
        LockWriter();
        const bool due = TakeDueLabel(writer.queue, label);
        UnlockWriter();
        if (!due) {
            return;
        }
        // A label back before the 4 GB seam stands at the start of this file.
        const uint32_t length =
            writer.fileBase +
            static_cast<uint32_t>(label.at > writer.fileStream ? label.at - writer.fileStream : 0);
        LabelLoss(writer.timeline, length, label.kind, label.lostMs, WriterClock() - label.atTick,
                  label.backAs[0] != '\0' ? label.backAs : nullptr);
    }
}

// Labels that found no room are told once the others are written, where the
// audio claimed so far ends.
void TellLabelsLost(Writer& writer) {
    LockWriter();
    const uint32_t lost = writer.queue.labelCount == 0 ? writer.queue.labelsLost : 0;
    writer.queue.labelsLost -= lost;
    const uint64_t written = writer.queue.written;
    UnlockWriter();
    LabelLabelsLost(writer.timeline,
                    writer.fileBase + static_cast<uint32_t>(written - writer.fileStream),
                    LABEL_LABELS_LOST, lost);
}

// The slots written are claimed on the disk and given back to the window
// once a flush has confirmed them, their header written or not.
ArchiveResult ReleaseClaimed(Writer& writer, uint32_t slots) {
    const ArchiveResult result = ClaimWritten(writer.archive);
    if (result == ARCHIVE_OK || result == ARCHIVE_HEADER_FAILED) {
        LockWriter();
        ReleaseSlots(writer.queue, slots);
        // A full file with no next file to go on in is closed: its length
        // stays the recording's end.
        if (slots > 0) {
            writer.news.length = ArchivePosition(writer.archive);
        }
        UnlockWriter();
        WriteDueLabels(writer);
        TellLabelsLost(writer);
    }
    return result;
}

// The writer's view of the disk, for the window.
void PublishDisk(Writer& writer) {
    LockWriter();
    writer.news.disk = writer.outage.state;
    writer.news.diskFull = writer.outage.full;
    writer.news.outageSince = writer.outage.since;
    writer.news.error = writer.outage.error;
    UnlockWriter();
}

// A write, flush or header that failed ends nothing: what waits is kept,
// and tried again.
void Failed(Writer& writer, ArchiveResult result) {
    const uint32_t error = writer.archive.writeError;
    NoteWriteFailed(writer.outage, result == ARCHIVE_FULL || MeansFull(error), error,
                    WriterClock());
    PublishDisk(writer);
}

// Once what waited is written again, the timeline tells how long the
// archive was out of reach, and why, where the writing started again.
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
                SystemReason(end.error));
}

// The recording went on in the next file: told in both timelines and to the
// window, the labels placed from where the next file begins.
void TellMove(Writer& writer, uint32_t base, uint64_t stream) {
    writer.fileBase = base;
    writer.fileStream = stream;
    CarryTimeline(writer.timeline, writer.archive.leftPath, writer.archive.leftLength,
                  writer.archive.path, base);
    LockWriter();
    writer.news.seams++;
    strcpy(writer.news.path, writer.archive.path);
    UnlockWriter();
}

// Writes the slots waiting, one batch: one flush and one header for all of
// them, and for each side of the 4 GB seam.
void WriteBatch(Writer& writer, uint32_t first, uint32_t slots) {
    if (writer.outage.state == DISK_WELL) {
        writer.resumedAt = ArchivePosition(writer.archive);
    }
    uint32_t written = 0;
    uint64_t stream = writer.queue.written; // only the writer moves it
    for (uint32_t n = 0; n < slots; n++) {
        const uint32_t slot = (first + n) % QUEUE_BLOCKS;
        const uint32_t bytes = writer.queue.frames[slot] * FRAME_BYTES;
        if (!ArchiveHasRoomFor(writer.archive, bytes)) {
            // The full file's own audio and labels first, and the outage
            // its audio was written again after, in its own timeline.
            const ArchiveResult claimed = ReleaseClaimed(writer, written);
            if (claimed != ARCHIVE_OK) {
                Failed(writer, claimed);
                return;
            }
            EndOutage(writer);
            written = 0;
        }
        const ArchiveResult result =
            WriteFrames(writer.archive, writer.audio[slot], writer.queue.frames[slot]);
        if (result == ARCHIVE_NEXT_FILE) {
            TellMove(writer, ArchivePosition(writer.archive) - bytes, stream);
        } else if (result != ARCHIVE_OK) {
            Failed(writer, result);
            return;
        }
        written++;
        stream += bytes;
    }
    const ArchiveResult claimed = ReleaseClaimed(writer, written);
    if (claimed != ARCHIVE_OK) {
        Failed(writer, claimed);
        return;
    }
    EndOutage(writer);
    // After each batch: the room left on the disk, and the timeline's state.
    uint64_t free = 0;
    const bool known = ArchiveFreeSpace(writer.archive.path, free);
    LockWriter();
    writer.news.freeKnown = known;
    writer.news.freeBytes = free;
    writer.news.timeline = writer.timeline.state;
    UnlockWriter();
}

// The recording goes on from a file in the archive's place that is not the
// archive as it was left, in the next file of its sequence, as at the seam.
void GoOnElsewhere(Writer& writer) {
    if (GoOnInNextFile(writer.archive) != ARCHIVE_NEXT_FILE) {
        NoteReopened(writer.outage, REOPEN_ABSENT, writer.archive.openError, WriterClock());
        return;
    }
    const uint32_t base = ArchivePosition(writer.archive);
    TellMove(writer, base, writer.queue.written);
    LockWriter();
    writer.news.length = base;
    UnlockWriter();
    NoteReopened(writer.outage, REOPEN_FOREIGN, 0, WriterClock());
}

// The archive opened again by its path, its timeline with it: the
// timeline's own file, which a move not yet told has not left.
void Reopen(Writer& writer) {
    uint32_t error = 0;
    const ReopenResult result = ReopenArchive(writer.archive, error);
    if (result == REOPEN_FOREIGN) {
        GoOnElsewhere(writer);
    } else {
        NoteReopened(writer.outage, result, error, WriterClock());
        if (result == REOPEN_SAME) {
            ResumeTimeline(writer.timeline, writer.archive.moveUntold
                                                ? writer.archive.leftLength
                                                : ArchivePosition(writer.archive));
        }
    }
    writer.resumedAt = ArchivePosition(writer.archive);
    PublishDisk(writer);
}

void Finish(Writer& writer, uint32_t endAt) {
    // The labels after the last audio: the losses that Stop ended.
    WriteDueLabels(writer);
    TellLabelsLost(writer);
    // Where the last audio claimed ends, even in a full file that had no
    // next file to go on in, and is closed already.
    const uint32_t length = writer.news.length;
    const ArchiveResult finalised = FinaliseArchive(writer.archive);
    if (writer.timeline.state == TIMELINE_FAILED) {
        ResumeTimeline(writer.timeline, length);
    }
    LabelLabelsLost(writer.timeline, length, LABEL_LABELS_GIVEN_UP, writer.labelsGivenUp);
    writer.labelsGivenUp = 0;
    EndTimeline(writer.timeline, length, WriterClock() - endAt);
    // Nothing is tried again once the save is done: the archive is the
    // user's again.
    writer.outage = {};
    // Done and idle at once, under the lock: a Start that reads the one
    // finds the other set, and what it resets stays reset.
    LockWriter();
    writer.news.finalised = finalised;
    writer.news.claimed = writer.archive.flushedClaim;
    writer.news.timeline = writer.timeline.state;
    writer.news.busy = false;
    writer.asked.end = false;
    SetWriterIdle(true);
    UnlockWriter();
}

// Close, told not to wait for the disk: what waits for it is given up, and
// counted as not written; so are the labels that would follow it.
void GiveUp(Writer& writer) {
    LockWriter();
    writer.news.failure = ARCHIVE_WRITE_FAILED;
    writer.news.unwrittenMs += WaitingMs(writer.queue, writer.rate);
    writer.labelsGivenUp += DropWaiting(writer.queue);
    writer.asked.giveUp = false;
    UnlockWriter();
}

} // namespace

bool WorkOnce(Writer& writer) {
    uint32_t first = 0;
    LockWriter();
    const uint32_t slots = WaitingSlots(writer.queue, first);
    const WriterRequests asked = writer.asked;
    UnlockWriter();
    // A pause waits for a well disk: its flush is what it asks for.
    if (asked.pause && writer.outage.state == DISK_WELL) {
        if (PauseArchive(writer.archive)) {
            LockWriter();
            writer.asked.pause = false;
            UnlockWriter();
        } else {
            Failed(writer, ARCHIVE_WRITE_FAILED);
        }
    }
    switch (DecideWriterStep(writer.outage, WriterClock(), slots > 0, asked.end, asked.giveUp)) {
    case STEP_WRITE:
        WriteBatch(writer, first, slots);
        return writer.outage.state == DISK_WELL || writer.outage.state == DISK_BACK;
    case STEP_REOPEN:
        Reopen(writer);
        return writer.outage.state == DISK_BACK;
    case STEP_GIVE_UP:
        GiveUp(writer);
        Finish(writer, asked.endAt);
        return false;
    case STEP_FINISH:
        Finish(writer, asked.endAt);
        return false;
    case STEP_WAIT:
        break;
    }
    return false;
}

uint32_t WriterSleepMs(const Writer& writer) {
    if (writer.outage.state == DISK_WELL || writer.outage.state == DISK_BACK) {
        return SLEEP_UNTIL_WOKEN;
    }
    const int32_t left = static_cast<int32_t>(writer.outage.nextTry - WriterClock());
    return left > 0 ? static_cast<uint32_t>(left) : 0;
}
