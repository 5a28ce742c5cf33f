// The window's side of the writer: what it queues and asks, and what it
// reads of the writer's news, each under the writer's lock.
#include "writer.h"

#include <cstring>

SpillFound StartArchiveTimeline(Writer& writer, uint32_t rate, const char* device) {
    const SpillFound found =
        writer.archive.file == NO_FILE ? SPILL_NOTHING : FindSpill(writer.spill, writer.archive);
    if (found == SPILL_JOINS) {
        // The new recording starts where the audio that waited ends.
        TakeUpTimeline(writer.timeline, writer.archive, rate, device);
        StartTimeline(writer.spill.timeline, writer.spill.file, rate, device);
    } else {
        StartTimeline(writer.timeline, writer.archive, rate, device);
    }
    return found;
}

void ReadyWriter(Writer& writer, uint32_t rate) {
    LockWriter();
    ClearQueue(writer.queue);
    // The new recording's audio follows what waits on this PC's disk.
    if (writer.spill.open) {
        writer.queue.queued = writer.queue.written =
            writer.spill.partStream + writer.spill.file.length - WAV_HEADER_SIZE;
    }
    writer.rate = rate;
    writer.asked = {};
    writer.outage = {};
    writer.news = {};
    writer.news.busy = true;
    writer.news.length = ArchivePosition(writer.archive);
    writer.news.keptBytes = SpillWaiting(writer.spill);
    strcpy(writer.news.path, writer.archive.path);
    writer.news.timeline = writer.timeline.state;
    // Asked once here, at Start, so that the caption tells of a disk filling
    // up from the first; from then on the writer asks after each batch.
    writer.news.freeKnown =
        writer.news.length > 0 && ArchiveFreeSpace(writer.news.path, writer.news.freeBytes);
    writer.fileBase = writer.news.length;
    writer.fileStream = 0;
    writer.resumedAt = writer.news.length;
    writer.labelsGivenUp = 0;
    writer.spillRefused = false;
    writer.outageKept = false;
    writer.spillUnread = false;
    SetWriterIdle(false);
    UnlockWriter();
}

bool QueueIsFull(Writer& writer) {
    LockWriter();
    const bool full = FreeSlot(writer.queue) < 0;
    UnlockWriter();
    return full;
}

bool QueueAudio(Writer& writer, const StereoBlock& block, uint32_t frames) {
    LockWriter();
    const int slot = FreeSlot(writer.queue);
    UnlockWriter();
    if (slot < 0) {
        return false;
    }
    memcpy(&writer.audio[slot], &block, frames * FRAME_BYTES);
    LockWriter();
    CommitSlot(writer.queue, frames);
    UnlockWriter();
    WakeWriter();
    return true;
}

void QueueLabelHere(Writer& writer, LabelKind kind, uint32_t lostMs, uint32_t atTick,
                    const char* backAs, uint32_t framesBack) {
    QueuedLabel label = {};
    label.kind = kind;
    label.lostMs = lostMs;
    label.atTick = atTick;
    label.back = uint64_t{framesBack} * FRAME_BYTES;
    if (backAs != nullptr) {
        strncpy(label.backAs, backAs, sizeof label.backAs - 1);
    }
    LockWriter();
    QueueLabel(writer.queue, label);
    UnlockWriter();
    WakeWriter();
}

void QueueClockLabel(Writer& writer, LabelKind kind, const LocalTime& when, const ClockFacts& clock,
                     uint32_t framesBack) {
    QueuedLabel label = {};
    label.kind = kind;
    label.atTick = WriterClock();
    label.back = uint64_t{framesBack} * FRAME_BYTES;
    label.clockMark = true;
    label.when = when;
    label.clock = clock;
    LockWriter();
    QueueLabel(writer.queue, label);
    UnlockWriter();
    WakeWriter();
}

void QueuePause(Writer& writer) {
    LockWriter();
    writer.asked.pause = true;
    UnlockWriter();
    WakeWriter();
}

void EndWriting(Writer& writer, const ClockFacts& deviceClock) {
    LockWriter();
    writer.asked.end = true;
    writer.asked.endAt = WriterClock();
    writer.asked.deviceClock = deviceClock;
    UnlockWriter();
    WakeWriter();
}

void GiveUpWriting(Writer& writer) {
    LockWriter();
    writer.asked.giveUp = true;
    UnlockWriter();
    WakeWriter();
}

void ReadWriter(const Writer& writer, WriterNews& news) {
    LockWriter();
    news = writer.news;
    // What waits on this PC's disk is the archive's too, as far as a file
    // of it goes.
    const uint64_t held = uint64_t{writer.news.length} + writer.news.keptBytes;
    news.length =
        RecordedLength(writer.queue, held < UINT32_MAX ? static_cast<uint32_t>(held) : UINT32_MAX);
    news.waitingMs = WaitingMs(writer.queue, writer.rate);
    UnlockWriter();
}

void JoinWaitingAudio(Writer& writer) {
    LockWriter();
    writer.asked.lookForWaiting = true;
    // Not idle from now on: a Start that holds the join waits for the writer
    // to have seen both requests.
    SetWriterIdle(false);
    UnlockWriter();
    WakeWriter();
}

void HoldWaitingAudio(Writer& writer) {
    LockWriter();
    // Only a join looked for or under way is answered, by the writer idle
    // again; a writer idle already has nothing to answer.
    writer.asked.holdWaiting = writer.asked.lookForWaiting || writer.news.idleJoin != IDLE_JOIN_OFF;
    UnlockWriter();
    WakeWriter();
}
