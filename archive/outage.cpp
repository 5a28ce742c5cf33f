#include "outage.h"

namespace {

// Whether the clock has reached `at`, across its wrap.
bool IsDue(uint32_t now, uint32_t at) {
    return static_cast<int32_t>(now - at) >= 0;
}

// Which failure is which, by the system's reason. A full disk and a quota
// reached keep their handle; a file another program holds is waited for; a
// path where the archive cannot be had, a folder in its place or a file
// refused to us, is gone on from. Any other failure is a disk out of reach.
struct FailureMeaning {
    uint32_t error;
    bool full;
    ReopenResult reopen;
};
constexpr FailureMeaning FAILURE_MEANINGS[] = {
    {SYSTEM_DISK_FULL, true, REOPEN_ABSENT},
    {SYSTEM_HANDLE_DISK_FULL, true, REOPEN_ABSENT},
    {SYSTEM_DISK_QUOTA_EXCEEDED, true, REOPEN_ABSENT},
    {SYSTEM_SHARING_VIOLATION, false, REOPEN_HELD},
    {SYSTEM_LOCK_VIOLATION, false, REOPEN_HELD},
    {SYSTEM_ACCESS_DENIED, false, REOPEN_FOREIGN},
};

const FailureMeaning* MeaningOf(uint32_t error) {
    for (const FailureMeaning& meaning : FAILURE_MEANINGS) {
        if (meaning.error == error) {
            return &meaning;
        }
    }
    return nullptr;
}

} // namespace

bool MeansFull(uint32_t error) {
    const FailureMeaning* meaning = MeaningOf(error);
    return meaning != nullptr && meaning->full;
}

ReopenResult JudgeReopenFailure(uint32_t error, bool folderThere) {
    // Its folder back without it: the archive is not there to go on in.
    if (error == SYSTEM_FILE_NOT_FOUND) {
        return folderThere ? REOPEN_FOREIGN : REOPEN_ABSENT;
    }
    const FailureMeaning* meaning = MeaningOf(error);
    return meaning != nullptr ? meaning->reopen : REOPEN_ABSENT;
}

WriterStep DecideWriterStep(const Outage& outage, uint32_t now, const WriterFacts& facts) {
    if (facts.givenUp) {
        return STEP_GIVE_UP;
    }
    // From the first failure, and until the spill is all joined, what waits
    // goes to this PC's disk: the queue never fills, and the order holds.
    if (facts.waiting && facts.spillTakes && (facts.spillOpen || outage.state != DISK_WELL)) {
        return STEP_SPILL;
    }
    // Stop or log-off with all that waits on this PC's disk, while the
    // archive fails or that disk will not give it back: the save ends, and
    // the audio waits there until the archive can be had.
    if (facts.endAsked && facts.spillOpen && !facts.waiting &&
        (outage.state == DISK_UNREACHABLE || outage.state == DISK_FULL || facts.spillUnread)) {
        return STEP_FINISH;
    }
    switch (outage.state) {
    case DISK_WELL:
    case DISK_BACK:
        // What failed is written again, header and all, even with no audio
        // waiting: the outage ends only once a flush has confirmed it.
        // A spill that could not be read is read again when due, the
        // archive untouched meanwhile: nothing goes to it before that audio.
        if (facts.spillWaiting) {
            return facts.spillUnread ? STEP_WAIT : STEP_JOIN;
        }
        if (facts.spillOpen) {
            return STEP_REMOVE_SPILL;
        }
        if (outage.state == DISK_BACK || facts.waiting) {
            return STEP_WRITE;
        }
        return facts.endAsked ? STEP_FINISH : STEP_WAIT;
    case DISK_FULL:
        if (!IsDue(now, outage.nextTry)) {
            return STEP_WAIT;
        }
        return facts.spillWaiting ? STEP_JOIN : STEP_WRITE;
    case DISK_UNREACHABLE:
        return IsDue(now, outage.nextTry) ? STEP_REOPEN : STEP_WAIT;
    }
    return STEP_WAIT;
}

void NoteWriteFailed(Outage& outage, bool full, uint32_t error, uint32_t now) {
    // Failing again while catching up is the same outage.
    if (outage.state == DISK_WELL) {
        outage.since = now;
    }
    outage.state = full ? DISK_FULL : DISK_UNREACHABLE;
    outage.full = full;
    outage.error = error;
    outage.nextTry = now + ARCHIVE_RETRY_MS;
}

void NoteReopened(Outage& outage, ReopenResult result, uint32_t error, uint32_t now) {
    // The reason told stays the failure's own, why the archive went away,
    // but for a program that holds it: that is what the user can end.
    if (result == REOPEN_ABSENT || result == REOPEN_HELD) {
        outage.error = result == REOPEN_HELD ? error : outage.error;
        outage.nextTry = now + ARCHIVE_RETRY_MS;
        return;
    }
    // The archive as it was left, or the next file of its sequence.
    outage.state = DISK_BACK;
}

bool NoteWritten(Outage& outage, uint32_t now, OutageEnd& end) {
    if (outage.state == DISK_WELL) {
        return false;
    }
    end = {outage.full, now - outage.since, outage.since, outage.error};
    outage = {};
    return true;
}
