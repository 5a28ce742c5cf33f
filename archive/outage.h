// The writer's decisions when the archive's disk fails it: a USB disk that
// drops off its hub, a share whose server restarts, a disk that fills up.
// None of them ends a recording. The writer keeps every block that no flush
// has confirmed and tries again every few seconds: on a full disk through
// the same handle, which lives on; otherwise by opening the archive again
// by its path, for a handle on a disk that went away stays dead. Portable:
// no platform header.
#pragma once

#include <cstdint>

// How often a failed archive is tried again.
constexpr uint32_t ARCHIVE_RETRY_MS = 2000;

enum DiskState {
    DISK_WELL,
    DISK_UNREACHABLE, // the handle failed: it is closed, and the archive opened again by its path
    DISK_FULL,        // no room: the same handle writes again
    DISK_BACK,        // opened again, or gone on in the next file: what waits is written now
};

// What the writer is to do next.
enum WriterStep {
    STEP_WAIT,    // nothing to do, or not yet time to try again
    STEP_WRITE,   // write what waits: after a failure, from the end the last flush confirmed
    STEP_REOPEN,  // open the archive again by its path
    STEP_FINISH,  // finalise the archive and end its timeline
    STEP_GIVE_UP, // the window gave up what waits: finalise what was confirmed
    STEP_SPILL,   // what waits goes to this PC's disk, from the first failure until all is joined
    STEP_JOIN,    // the audio on this PC's disk is joined to the archive, before any after it
    STEP_REMOVE_SPILL, // all of it is joined and confirmed: the spill goes
};

// What the writer holds as it decides.
struct WriterFacts {
    bool waiting;      // audio waits in the queue
    bool endAsked;     // Stop or log-off: finish once all is written
    bool givenUp;      // Close, told to end now: what waits is given up
    bool spillOpen;    // audio has gone to this PC's disk since the archive failed
    bool spillWaiting; // some of it is not yet joined to the archive
    bool spillTakes;   // a block more may go there (or a spill be made)
    bool spillUnread;  // this PC's disk would not give it back, and its next read is not yet due
};

// How opening the archive again by its path went.
enum ReopenResult {
    REOPEN_SAME,    // the archive as the writer left it
    REOPEN_ABSENT,  // its folder cannot be reached yet
    REOPEN_HELD,    // another program has it open: waited for, its reason told
    REOPEN_FOREIGN, // something else is in its place, or it cannot be had there: never written
};

// The system's error codes the writer tells apart, as Windows numbers them.
constexpr uint32_t SYSTEM_FILE_NOT_FOUND = 2;
constexpr uint32_t SYSTEM_ACCESS_DENIED = 5;
constexpr uint32_t SYSTEM_INVALID_HANDLE = 6;
constexpr uint32_t SYSTEM_SHARING_VIOLATION = 32;
constexpr uint32_t SYSTEM_LOCK_VIOLATION = 33;
constexpr uint32_t SYSTEM_HANDLE_DISK_FULL = 39;
constexpr uint32_t SYSTEM_DISK_FULL = 112;
constexpr uint32_t SYSTEM_FILENAME_EXCED_RANGE = 206;
// Not named by every Windows SDK.
constexpr uint32_t SYSTEM_DISK_QUOTA_EXCEEDED = 1295;

// What a failed write, flush or header means: no room, which the same
// handle writes again once there is, or a handle that is dead.
bool MeansFull(uint32_t error);
// What a failed open of the archive by its path means; `folderThere` when
// the folder of its path is there.
ReopenResult JudgeReopenFailure(uint32_t error, bool folderThere);

struct Outage {
    DiskState state;
    bool full;        // the last failure was for want of room
    uint32_t since;   // when the writing first failed, on GetTickCount's clock
    uint32_t nextTry; // when to try again
    uint32_t error;   // the system's reason for the last failure
};

// An outage that is over, for the timeline.
struct OutageEnd {
    bool full; // a full disk, not one out of reach
    uint32_t lastedMs;
    uint32_t since;
    uint32_t error;
};

WriterStep DecideWriterStep(const Outage& outage, uint32_t now, const WriterFacts& facts);
// A write, flush or header failed, for want of room (`full`) or not.
void NoteWriteFailed(Outage& outage, bool full, uint32_t error, uint32_t now);
// A held file's reason, `error`, is told in place of the failure's own.
void NoteReopened(Outage& outage, ReopenResult result, uint32_t error, uint32_t now);
// What waited is written and flushed: true, with `end`, if that ends an outage.
bool NoteWritten(Outage& outage, uint32_t now, OutageEnd& end);
