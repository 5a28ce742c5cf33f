#include "writer.h"

#include "write_queue.h"

#include <windows.h>

#include <cstring>

namespace {

// Between the threads, under gWriterLock: the queue, the window's requests
// and the writer's news.
CRITICAL_SECTION gWriterLock;
WriteQueue gQueue;
// The recording's rate, which turns waiting bytes into time.
uint32_t gWriterRate;
// The window asks the writer to flush the header (a pause), and to finish.
bool gPauseAsked;
bool gEndAsked;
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
// stream of audio, and its length then, which place the labels.
uint64_t gFileStream;
uint32_t gFileBase;

// Writes the labels whose audio is on the disk, where that audio is.
void WriteDueLabels() {
    QueuedLabel label;
    for (;;) {
        EnterCriticalSection(&gWriterLock);
        const bool due = TakeDueLabel(gQueue, label);
        LeaveCriticalSection(&gWriterLock);
        if (!due) {
            return;
        }
        // A label back before the 4 GB seam stands at the start of this file.
        const uint32_t length =
            gFileBase + static_cast<uint32_t>(label.at > gFileStream ? label.at - gFileStream : 0);
        LabelLoss(length, label.kind, label.lostMs, GetTickCount() - label.atTick,
                  label.backAs[0] != '\0' ? label.backAs : nullptr);
    }
}

// The slots written are claimed on the disk and given back to the window.
ArchiveResult Claim(uint32_t slots) {
    const ArchiveResult result = ClaimWritten();
    if (result == ARCHIVE_OK) {
        EnterCriticalSection(&gWriterLock);
        ReleaseSlots(gQueue, slots);
        gNews.length = ArchivePosition();
        LeaveCriticalSection(&gWriterLock);
        WriteDueLabels();
    }
    return result;
}

// A failure ends the writing: what waits is counted as not written, and
// dropped, as is whatever comes after it.
void Fail(ArchiveResult result) {
    EnterCriticalSection(&gWriterLock);
    if (gNews.failure == ARCHIVE_OK) {
        gNews.failure = result;
        gNews.error = ArchiveWriteError();
    }
    gNews.unwrittenMs += WaitingMs(gQueue, gWriterRate);
    uint32_t first = 0;
    ReleaseSlots(gQueue, WaitingSlots(gQueue, first));
    gQueue.labelCount = 0;
    LeaveCriticalSection(&gWriterLock);
}

// Writes the slots waiting, one batch: one flush and one header for all of
// them, and for each side of the 4 GB seam.
void WriteBatch(uint32_t first, uint32_t slots) {
    uint32_t written = 0;
    uint64_t stream = gQueue.written; // only the writer moves it
    for (uint32_t n = 0; n < slots; n++) {
        const uint32_t slot = (first + n) % QUEUE_BLOCKS;
        const uint32_t bytes = gQueue.frames[slot] * FRAME_BYTES;
        if (!ArchiveHasRoomFor(bytes)) {
            // The full file's own audio and labels first.
            if (Claim(written) != ARCHIVE_OK) {
                Fail(ARCHIVE_WRITE_FAILED);
                return;
            }
            written = 0;
        }
        const ArchiveResult result = WriteFrames(gQueueAudio[slot], gQueue.frames[slot]);
        if (result == ARCHIVE_NEXT_FILE) {
            uint32_t fullLength = 0;
            const char* full = FullArchive(fullLength);
            gFileBase = ArchivePosition() - bytes;
            gFileStream = stream;
            CarryTimeline(full, fullLength, ArchivePath(), gFileBase);
            EnterCriticalSection(&gWriterLock);
            gNews.seams++;
            strcpy(gNews.path, ArchivePath());
            LeaveCriticalSection(&gWriterLock);
        } else if (result != ARCHIVE_OK) {
            Fail(result);
            return;
        }
        written++;
        stream += bytes;
    }
    if (Claim(written) != ARCHIVE_OK) {
        Fail(ARCHIVE_WRITE_FAILED);
    }
}

void Finish() {
    // The labels after the last audio: the losses that Stop ended.
    WriteDueLabels();
    const uint32_t length = ArchivePosition();
    const ArchiveResult finalised = FinaliseArchive();
    EndTimeline(length, GetTickCount() - gEndTick);
    uint32_t fileLength = 0;
    uint32_t claimed = 0;
    ArchiveClaims(fileLength, claimed);
    EnterCriticalSection(&gWriterLock);
    gNews.finalised = finalised;
    gNews.claimed = claimed;
    gNews.timeline = TimelineState();
    gNews.busy = false;
    gEndAsked = false;
    LeaveCriticalSection(&gWriterLock);
    SetEvent(gWriterIdle);
}

DWORD WINAPI WriterThread(LPVOID) {
    for (;;) {
        WaitForSingleObject(gWriterWake, INFINITE);
        for (;;) {
            uint32_t first = 0;
            EnterCriticalSection(&gWriterLock);
            const uint32_t slots = WaitingSlots(gQueue, first);
            const bool failed = gNews.failure != ARCHIVE_OK;
            const bool pause = gPauseAsked;
            const bool end = gEndAsked;
            gPauseAsked = false;
            LeaveCriticalSection(&gWriterLock);
            if (failed && slots > 0) {
                Fail(gNews.failure);
            } else if (slots > 0) {
                WriteBatch(first, slots);
                uint64_t free = 0;
                const bool known = ArchiveFreeSpace(ArchivePath(), free);
                EnterCriticalSection(&gWriterLock);
                gNews.freeKnown = known;
                gNews.freeBytes = free;
                gNews.timeline = TimelineState();
                LeaveCriticalSection(&gWriterLock);
            }
            if (pause) {
                PauseArchive();
            }
            if (slots == 0) {
                if (end) {
                    Finish();
                }
                break;
            }
        }
    }
}

} // namespace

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
    LeaveCriticalSection(&gWriterLock);
    ResetEvent(gWriterIdle);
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

void ReadWriter(WriterNews& news) {
    EnterCriticalSection(&gWriterLock);
    news = gNews;
    const uint64_t waiting = gQueue.queued - gQueue.written;
    news.length = gNews.length + static_cast<uint32_t>(waiting);
    news.waitingMs = WaitingMs(gQueue, gWriterRate);
    LeaveCriticalSection(&gWriterLock);
}

bool WaitForWriter(uint32_t ms) {
    return gWriterIdle == nullptr || WaitForSingleObject(gWriterIdle, ms) == WAIT_OBJECT_0;
}
