// The writer's thread: the batches of audio, their flushes and headers, the
// labels after them, the seam, and the disk that fails it, tried again.
#include "writer_state.h"

#include <cstring>

namespace {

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

// Labels that found no room are told once the others are written, where the
// audio claimed so far ends.
void TellLabelsLost() {
    EnterCriticalSection(&gWriterLock);
    const uint32_t lost = gQueue.labelCount == 0 ? gQueue.labelsLost : 0;
    gQueue.labelsLost -= lost;
    const uint64_t written = gQueue.written;
    LeaveCriticalSection(&gWriterLock);
    if (lost > 0) {
        LabelLabelsLost(gFileBase + static_cast<uint32_t>(written - gFileStream), lost);
    }
}

// The slots written are claimed on the disk and given back to the window
// once a flush has confirmed them, their header written or not.
ArchiveResult Claim(uint32_t slots) {
    const ArchiveResult result = ClaimWritten();
    if (result == ARCHIVE_OK || result == ARCHIVE_HEADER_FAILED) {
        EnterCriticalSection(&gWriterLock);
        ReleaseSlots(gQueue, slots);
        // A full file with no next file to go on in is closed: its length
        // stays the recording's end.
        if (slots > 0) {
            gNews.length = ArchivePosition();
        }
        LeaveCriticalSection(&gWriterLock);
        WriteDueLabels();
        TellLabelsLost();
    }
    return result;
}

// The writer's view of the disk, for the window.
void PublishDisk() {
    EnterCriticalSection(&gWriterLock);
    gNews.disk = gOutage.state;
    gNews.diskFull = gOutage.full;
    gNews.outageSince = gOutage.since;
    gNews.error = gOutage.error;
    LeaveCriticalSection(&gWriterLock);
}

// A write, flush or header that failed ends nothing: what waits is kept,
// and tried again.
void Failed(ArchiveResult result) {
    const uint32_t error = ArchiveWriteError();
    const bool full =
        result == ARCHIVE_FULL || error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
    NoteWriteFailed(gOutage, full, error, GetTickCount());
    PublishDisk();
}

// Once what waited is written again, the timeline tells how long the
// archive was out of reach, and why, where the writing started again.
void EndOutage() {
    OutageEnd end = {};
    if (!NoteWritten(gOutage, GetTickCount(), end)) {
        return;
    }
    PublishDisk();
    if (TimelineState() == TIMELINE_FAILED) {
        ResumeTimeline(ArchivePath(), ArchivePosition());
    }
    LabelOutage(gResumedAt, end.full, end.lastedMs, GetTickCount() - end.since,
                SystemReason(end.error));
}

// Writes the slots waiting, one batch: one flush and one header for all of
// them, and for each side of the 4 GB seam.
void WriteBatch(uint32_t first, uint32_t slots) {
    if (gOutage.state == DISK_WELL) {
        gResumedAt = ArchivePosition();
    }
    uint32_t written = 0;
    uint64_t stream = gQueue.written; // only the writer moves it
    for (uint32_t n = 0; n < slots; n++) {
        const uint32_t slot = (first + n) % QUEUE_BLOCKS;
        const uint32_t bytes = gQueue.frames[slot] * FRAME_BYTES;
        if (!ArchiveHasRoomFor(bytes)) {
            // The full file's own audio and labels first.
            const ArchiveResult claimed = Claim(written);
            if (claimed != ARCHIVE_OK) {
                Failed(claimed);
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
            Failed(result);
            return;
        }
        written++;
        stream += bytes;
    }
    const ArchiveResult claimed = Claim(written);
    if (claimed != ARCHIVE_OK) {
        Failed(claimed);
        return;
    }
    EndOutage();
    // After each batch: the room left on the disk, and the timeline's state.
    uint64_t free = 0;
    const bool known = ArchiveFreeSpace(ArchivePath(), free);
    EnterCriticalSection(&gWriterLock);
    gNews.freeKnown = known;
    gNews.freeBytes = free;
    gNews.timeline = TimelineState();
    LeaveCriticalSection(&gWriterLock);
}

// The recording goes on from a file in the archive's place that is not the
// archive as it was left, in the next file of its sequence, as at the seam.
void GoOnElsewhere() {
    if (GoOnInNextFile() != ARCHIVE_NEXT_FILE) {
        NoteReopened(gOutage, REOPEN_ABSENT, GetTickCount());
        return;
    }
    uint32_t leftLength = 0;
    const char* left = FullArchive(leftLength);
    gFileBase = ArchivePosition();
    gFileStream = gQueue.written; // only the writer moves it
    CarryTimeline(left, leftLength, ArchivePath(), gFileBase);
    EnterCriticalSection(&gWriterLock);
    gNews.seams++;
    gNews.length = gFileBase;
    strcpy(gNews.path, ArchivePath());
    LeaveCriticalSection(&gWriterLock);
    NoteReopened(gOutage, REOPEN_FOREIGN, GetTickCount());
}

// The archive opened again by its path, its timeline with it.
void Reopen() {
    uint32_t error = 0;
    const ReopenResult result = ReopenArchive(error);
    if (result == REOPEN_FOREIGN) {
        GoOnElsewhere();
    } else {
        NoteReopened(gOutage, result, GetTickCount());
        if (result == REOPEN_SAME) {
            ResumeTimeline(ArchivePath(), ArchivePosition());
        }
    }
    gResumedAt = ArchivePosition();
    PublishDisk();
}

void Finish() {
    // The labels after the last audio: the losses that Stop ended.
    WriteDueLabels();
    TellLabelsLost();
    // Where the last audio claimed ends, even in a full file that had no
    // next file to go on in, and is closed already.
    const uint32_t length = gNews.length;
    const ArchiveResult finalised = FinaliseArchive();
    EndTimeline(length, GetTickCount() - gEndTick);
    uint32_t fileLength = 0;
    uint32_t claimed = 0;
    ArchiveClaims(fileLength, claimed);
    // Done and idle at once, under the lock: a Start that reads the one
    // finds the other set, and what it resets stays reset.
    EnterCriticalSection(&gWriterLock);
    gNews.finalised = finalised;
    gNews.claimed = claimed;
    gNews.timeline = TimelineState();
    gNews.busy = false;
    gEndAsked = false;
    SetEvent(gWriterIdle);
    LeaveCriticalSection(&gWriterLock);
}

// Close, told not to wait for the disk: what waits for it is given up, and
// counted as not written; so are the labels that would follow it.
void GiveUp() {
    EnterCriticalSection(&gWriterLock);
    gNews.failure = ARCHIVE_WRITE_FAILED;
    gNews.unwrittenMs += WaitingMs(gQueue, gWriterRate);
    uint32_t first = 0;
    ReleaseSlots(gQueue, WaitingSlots(gQueue, first));
    gQueue.labelCount = 0;
    gGiveUpAsked = false;
    LeaveCriticalSection(&gWriterLock);
}

// One step of the writer's work; false when there is nothing to do until it
// is woken, or its next try is due.
bool Work() {
    uint32_t first = 0;
    EnterCriticalSection(&gWriterLock);
    const uint32_t slots = WaitingSlots(gQueue, first);
    const bool pause = gPauseAsked;
    const bool end = gEndAsked;
    const bool givenUp = gGiveUpAsked;
    gPauseAsked = false;
    LeaveCriticalSection(&gWriterLock);
    if (pause && gOutage.state == DISK_WELL) {
        PauseArchive();
    }
    switch (DecideWriterStep(gOutage, GetTickCount(), slots > 0, end, givenUp)) {
    case STEP_WRITE:
        WriteBatch(first, slots);
        return gOutage.state == DISK_WELL || gOutage.state == DISK_BACK;
    case STEP_REOPEN:
        Reopen();
        return gOutage.state == DISK_BACK;
    case STEP_GIVE_UP:
        GiveUp();
        Finish();
        return false;
    case STEP_FINISH:
        Finish();
        return false;
    case STEP_WAIT:
        break;
    }
    return false;
}

// Until woken, or until the next try of a disk that failed.
DWORD SleepMs() {
    if (gOutage.state == DISK_WELL || gOutage.state == DISK_BACK) {
        return INFINITE;
    }
    const int32_t left = static_cast<int32_t>(gOutage.nextTry - GetTickCount());
    return left > 0 ? static_cast<DWORD>(left) : 0;
}

} // namespace

DWORD WINAPI WriterThread(LPVOID) {
    for (;;) {
        WaitForSingleObject(gWriterWake, SleepMs());
        while (Work()) {
        }
    }
}
