#include "writer_state.h"

#include <cstring>

// Held while anything that crosses between the threads is read or changed.
CRITICAL_SECTION gWriterLock;
// What waits for the writer: audio slots and labels, in the order recorded.
WriteQueue gQueue;
// The recording's rate, which turns waiting bytes into time.
uint32_t gWriterRate;
// The window asks the writer to flush the header: the recording pauses.
bool gPauseAsked;
// The window asks the writer to finish once all is written.
bool gEndAsked;
// The window asks the writer to give up what waits for a disk that failed it.
bool gGiveUpAsked;
// When the window asked the writer to finish: the moment the recording stopped.
uint32_t gEndTick;
// What the window reads; `length` here is the file's own, without what waits.
WriterNews gNews;

// The audio of each slot of the queue; a slot is the window's until it is
// committed, then the writer's until it is released.
StereoBlock gQueueAudio[QUEUE_BLOCKS];
// Set when there is work for the writer.
HANDLE gWriterWake;
// Set while the writer has nothing left to do for the recording.
HANDLE gWriterIdle;

// The writer's own: where the file being written began in the recording's
// stream of audio, which, with its length then, places the labels.
uint64_t gFileStream;
// The writer's own: the length of the file being written when it began.
uint32_t gFileBase;
// The writer's own: how the archive's disk stands.
Outage gOutage;
// The writer's own: where the writing started again after a failure, where
// its outage is labelled.
uint32_t gResumedAt;

void BeginWriting(uint32_t rate) {
    if (gWriterWake == nullptr) {
        InitializeCriticalSection(&gWriterLock);
        gWriterWake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        gWriterIdle = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        // Disk work only, at normal priority: the window's thread, above it,
        // is never kept from the device by it.
        CloseHandle(CreateThread(nullptr, 0, WriterThread, nullptr, 0, nullptr));
    }
    EnterCriticalSection(&gWriterLock);
    ClearQueue(gQueue);
    gWriterRate = rate;
    gPauseAsked = false;
    gEndAsked = false;
    gGiveUpAsked = false;
    gOutage = {};
    gNews = {};
    gNews.busy = true;
    gNews.length = ArchivePosition();
    strcpy(gNews.path, ArchivePath());
    gNews.timeline = TimelineState();
    // Asked once here, at Start, so that the caption tells of a disk filling
    // up from the first; from then on the writer asks after each batch.
    gNews.freeKnown = gNews.length > 0 && ArchiveFreeSpace(gNews.path, gNews.freeBytes);
    gFileBase = gNews.length;
    gFileStream = 0;
    ResetEvent(gWriterIdle);
    LeaveCriticalSection(&gWriterLock);
}

bool QueueIsFull() {
    EnterCriticalSection(&gWriterLock);
    const bool full = FreeSlot(gQueue) < 0;
    LeaveCriticalSection(&gWriterLock);
    return full;
}

bool QueueAudio(const StereoBlock& block, uint32_t frames) {
    EnterCriticalSection(&gWriterLock);
    const int slot = FreeSlot(gQueue);
    LeaveCriticalSection(&gWriterLock);
    if (slot < 0) {
        return false;
    }
    // The slot is the window's until it is committed.
    memcpy(&gQueueAudio[slot], &block, frames * FRAME_BYTES);
    EnterCriticalSection(&gWriterLock);
    CommitSlot(gQueue, frames);
    LeaveCriticalSection(&gWriterLock);
    SetEvent(gWriterWake);
    return true;
}

void QueueLabelHere(LabelKind kind, uint32_t lostMs, uint32_t atTick, const char* backAs,
                    uint32_t framesBack) {
    QueuedLabel label = {kind, lostMs, atTick, 0, "", 0};
    label.back = uint64_t{framesBack} * FRAME_BYTES;
    if (backAs != nullptr) {
        strncpy(label.backAs, backAs, sizeof label.backAs - 1);
    }
    EnterCriticalSection(&gWriterLock);
    QueueLabel(gQueue, label);
    LeaveCriticalSection(&gWriterLock);
    SetEvent(gWriterWake);
}

void QueuePause() {
    EnterCriticalSection(&gWriterLock);
    gPauseAsked = true;
    LeaveCriticalSection(&gWriterLock);
    SetEvent(gWriterWake);
}

void EndWriting() {
    EnterCriticalSection(&gWriterLock);
    gEndAsked = true;
    gEndTick = GetTickCount();
    LeaveCriticalSection(&gWriterLock);
    SetEvent(gWriterWake);
}

void GiveUpWriting() {
    EnterCriticalSection(&gWriterLock);
    gGiveUpAsked = true;
    LeaveCriticalSection(&gWriterLock);
    SetEvent(gWriterWake);
}

void ReadWriter(WriterNews& news) {
    EnterCriticalSection(&gWriterLock);
    news = gNews;
    news.length = RecordedLength(gQueue, gNews.length);
    news.waitingMs = WaitingMs(gQueue, gWriterRate);
    LeaveCriticalSection(&gWriterLock);
}

bool WaitForWriter(uint32_t ms) {
    return gWriterIdle == nullptr || WaitForSingleObject(gWriterIdle, ms) == WAIT_OBJECT_0;
}
