// The window's side of the writer: what it queues and asks, and what it
// reads of the writer's news, each under the writer's lock.
#include "writer.h"

#include <cstring>

void ReadyWriter(Writer& writer, uint32_t rate) {
    LockWriter();
    ClearQueue(writer.queue);
    writer.rate = rate;
    writer.asked = {};
    writer.outage = {};
    writer.news = {};
    writer.news.busy = true;
    writer.news.length = ArchivePosition(writer.archive);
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
    QueuedLabel label = {kind, lostMs, atTick, 0, "", 0};
    label.back = uint64_t{framesBack} * FRAME_BYTES;
    if (backAs != nullptr) {
        strncpy(label.backAs, backAs, sizeof label.backAs - 1);
    }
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

void EndWriting(Writer& writer) {
    LockWriter();
    writer.asked.end = true;
    writer.asked.endAt = WriterClock();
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
    news.length = RecordedLength(writer.queue, writer.news.length);
    news.waitingMs = WaitingMs(writer.queue, writer.rate);
    UnlockWriter();
}
