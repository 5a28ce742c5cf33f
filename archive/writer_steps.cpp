// The writer's steps: the batches of audio to the archive, the archive
// opened again after a failure, and the save finished or given up.
#include "writer_steps.h"

#include <cstring>

namespace {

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
    // The file left's label file is back with its disk, the handle to it
    // dead: opened again, it tells where the recording went.
    ResumeTimeline(writer.timeline, writer.archive.leftLength);
    const uint32_t base = ArchivePosition(writer.archive);
    // The next file begins with what waits on this PC's disk, if anything does.
    const Spill& spill = writer.spill;
    TellMove(writer, base,
             spill.open ? spill.stream + (spill.joined - WAV_HEADER_SIZE) : writer.queue.written);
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

void Finish(Writer& writer, uint32_t endAt, const ClockFacts& deviceClock) {
    writer.timeline.deviceClock = writer.spill.timeline.deviceClock = deviceClock;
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
    // Audio still waiting on this PC's disk stays there, whole and playable,
    // until it is joined to the archive, once that can be had, by the writer
    // idle or by the next recording to it: the recording ends in its
    // timeline.
    const bool kept = writer.spill.open;
    if (kept) {
        // The outage, so far, where the audio kept begins: it is told once
        // that audio is joined. One that ended is told already, where its
        // joining began.
        const uint32_t now = WriterClock();
        if (writer.outage.state != DISK_WELL) {
            LabelSpillOutage(writer.spill, writer.outage.full, now - writer.outage.since,
                             SystemReason(writer.outage.error).text);
        }
        CloseLabels(writer.timeline.labels);
        EndSpill(writer.spill, now - endAt);
    } else {
        EndTimeline(writer.timeline, length, WriterClock() - endAt);
    }
    // Nothing is tried again once the save is done: the archive is the
    // user's again.
    writer.outage = {};
    writer.spillUnread = false;
    // Done and idle at once, under the lock: a Start that reads the one
    // finds the other set, and what it resets stays reset.
    LockWriter();
    writer.news.finalised = finalised;
    writer.news.claimed = writer.archive.flushedClaim;
    if (kept) {
        strcpy(writer.news.keptPath, writer.spill.firstPath);
    }
    writer.news.timeline = writer.timeline.state;
    writer.news.busy = false;
    writer.asked.end = false;
    SetWriterIdle(true);
    UnlockWriter();
}

// Close, told not to wait for the disk: what waits for it and cannot wait
// on this PC's disk is given up, and counted as not written; so are the
// labels that would follow it.
void GiveUp(Writer& writer, uint32_t first, uint32_t slots) {
    if (slots > 0 && (writer.spill.open || writer.outage.state != DISK_WELL)) {
        SpillBatch(writer, first, slots);
    }
    LockWriter();
    writer.news.failure = ARCHIVE_WRITE_FAILED;
    writer.news.unwrittenMs += WaitingMs(writer.queue, writer.rate);
    writer.labelsGivenUp += DropWaiting(writer.queue);
    writer.asked.giveUp = false;
    UnlockWriter();
}

} // namespace

bool WorkOnce(Writer& writer) {
    const IdleStep idle = StepIdle(writer);
    if (idle != IDLE_STEP_ARCHIVE) {
        return idle == IDLE_STEP_DONE;
    }
    uint32_t first = 0;
    LockWriter();
    // Idle, the writer's own records are the window's, to set up at Start:
    // they are the writer's again once ReadyWriter says so under the lock,
    // or while it joins waiting audio, which a Start holds first.
    const bool busy = writer.news.busy;
    const uint32_t slots = WaitingSlots(writer.queue, first);
    const WriterRequests asked = writer.asked;
    UnlockWriter();
    if (!busy && writer.idle.state != IDLE_JOIN_JOINING) {
        return false;
    }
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
    const WriterFacts facts = {
        slots > 0,
        asked.end,
        asked.giveUp,
        writer.spill.open,
        SpillWaiting(writer.spill) > 0,
        writer.spill.open ? SpillHasRoom(writer.spill) : !writer.spillRefused,
        writer.spillUnread && static_cast<int32_t>(WriterClock() - writer.spillNextRead) < 0};
    // After any step but these, the next is decided at once: a write that
    // failed spills what waits without waiting for the next try.
    switch (DecideWriterStep(writer.outage, WriterClock(), facts)) {
    case STEP_SPILL:
        SpillBatch(writer, first, slots);
        return true;
    case STEP_JOIN:
        JoinSpill(writer);
        return true;
    case STEP_REMOVE_SPILL:
        DropJoinedSpill(writer);
        return true;
    case STEP_WRITE:
        WriteBatch(writer, first, slots);
        return true;
    case STEP_REOPEN:
        Reopen(writer);
        return true;
    case STEP_GIVE_UP:
        GiveUp(writer, first, slots);
        Finish(writer, asked.endAt, asked.deviceClock);
        return false;
    case STEP_FINISH:
        Finish(writer, asked.endAt, asked.deviceClock);
        return false;
    case STEP_WAIT:
        break;
    }
    return false;
}

uint32_t WriterSleepMs(const Writer& writer) {
    if (writer.idle.state == IDLE_JOIN_LOOKING) {
        const int32_t left = static_cast<int32_t>(writer.idle.nextTry - WriterClock());
        return left > 0 ? static_cast<uint32_t>(left) : 0;
    }
    // The outage is the window's to reset while the writer is idle.
    LockWriter();
    const bool busy = writer.news.busy;
    UnlockWriter();
    if (!busy && writer.idle.state != IDLE_JOIN_JOINING) {
        return SLEEP_UNTIL_WOKEN;
    }
    const bool archiveWell = writer.outage.state == DISK_WELL || writer.outage.state == DISK_BACK;
    if (archiveWell && !writer.spillUnread) {
        return SLEEP_UNTIL_WOKEN;
    }
    // A full disk's tries join the spill, and read it again with them.
    const uint32_t next = archiveWell ? writer.spillNextRead : writer.outage.nextTry;
    const int32_t left = static_cast<int32_t>(next - WriterClock());
    return left > 0 ? static_cast<uint32_t>(left) : 0;
}
