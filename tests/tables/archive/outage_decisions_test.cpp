// The writer's decisions as the archive's disk goes away, comes back, comes
// back as another file or fills up, with Stop, Close and log-off during
// each: what the writer does next at each moment, and the outage the
// timeline is told of once the audio is written again.
#include "archive/outage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

enum Happening {
    ASK,     // the writer asks what to do next, with audio waiting
    IDLE,    // the same, with nothing waiting
    LOST,    // a write, flush or header failed: the handle is dead
    FULL,    // a write failed for want of room
    SAME,    // the archive opened again as it was left
    ABSENT,  // its folder cannot be reached yet
    FOREIGN, // another file is in its place (the writer goes on in the next file)
    HELD,    // another program holds it open (error 32)
    WRITTEN, // what waited is written and flushed
    STOP,    // Stop or log-off: the writer is to finish once all is written
    GIVE_UP, // Close, told to end now: what waits is given up
    // This PC's disk, where what waits may go while the archive fails:
    LOCAL_ROOM, // it has room: a spill may be made or go on
    LOCAL_FULL, // it has none left, or the spill failed
    SPILLED,    // audio went to it, not yet joined to the archive
    JOINED,     // all of it is joined
    REMOVED,    // the spill is gone
    UNREAD,     // it would not give its audio back: read again when due
    READ_DUE,   // its next read is due
};

const char* StepName(WriterStep step) {
    switch (step) {
    case STEP_WAIT:
        return "wait";
    case STEP_WRITE:
        return "write";
    case STEP_REOPEN:
        return "reopen";
    case STEP_FINISH:
        return "finish";
    case STEP_GIVE_UP:
        return "give up";
    case STEP_SPILL:
        return "spill";
    case STEP_JOIN:
        return "join";
    case STEP_REMOVE_SPILL:
        return "remove spill";
    }
    return "?";
}

struct Moment {
    uint32_t at;
    Happening happening;
};

// The steps asked for and the outages ended, joined by commas.
std::string Decide(const std::vector<Moment>& moments) {
    Outage outage = {};
    bool stop = false;
    bool givenUp = false;
    WriterFacts spill = {};
    std::string done;
    const auto note = [&](const std::string& text) { done += (done.empty() ? "" : ", ") + text; };
    for (const Moment& moment : moments) {
        OutageEnd end = {};
        switch (moment.happening) {
        case ASK:
        case IDLE:
            note(StepName(
                DecideWriterStep(outage, moment.at,
                                 {moment.happening == ASK, stop, givenUp, spill.spillOpen,
                                  spill.spillWaiting, spill.spillTakes, spill.spillUnread})));
            break;
        case LOST:
        case FULL:
            NoteWriteFailed(outage, moment.happening == FULL, moment.happening == FULL ? 112 : 55,
                            moment.at);
            break;
        case SAME:
            NoteReopened(outage, REOPEN_SAME, 0, moment.at);
            break;
        case ABSENT:
            NoteReopened(outage, REOPEN_ABSENT, 3, moment.at);
            break;
        case FOREIGN:
            NoteReopened(outage, REOPEN_FOREIGN, 0, moment.at);
            break;
        case HELD:
            NoteReopened(outage, REOPEN_HELD, 32, moment.at);
            break;
        case WRITTEN:
            if (NoteWritten(outage, moment.at, end)) {
                note(std::string(end.full ? "full" : "out") + " " + std::to_string(end.lastedMs) +
                     " ms from " + std::to_string(end.since) + " error " +
                     std::to_string(end.error));
            }
            break;
        case STOP:
            stop = true;
            break;
        case GIVE_UP:
            givenUp = true;
            break;
        case LOCAL_ROOM:
        case LOCAL_FULL:
            spill.spillTakes = moment.happening == LOCAL_ROOM;
            break;
        case SPILLED:
            spill.spillOpen = spill.spillWaiting = true;
            break;
        case JOINED:
            spill.spillWaiting = false;
            break;
        case REMOVED:
            spill.spillOpen = false;
            break;
        case UNREAD:
        case READ_DUE:
            spill.spillUnread = moment.happening == UNREAD;
            break;
        }
    }
    return done;
}

TEST(Outage, Decisions) {
    struct {
        const char* name;
        std::vector<Moment> moments;
        const char* done;
    } cases[] = {
        {"a well disk",
         {{0, ASK}, {10, WRITTEN}, {20, IDLE}, {30, STOP}, {30, IDLE}},
         "write, wait, finish"},
        // Tried again every two seconds by its path, written again at once
        // when it is back, and told once the audio is written.
        {"a disk lost and back",
         {{100, LOST},
          {100, ASK},
          {2099, ASK},
          {2100, ASK},
          {2100, ABSENT},
          {4099, ASK},
          {4100, ASK},
          {4100, SAME},
          {4100, IDLE},
          {4200, WRITTEN},
          {4300, IDLE}},
         "wait, wait, reopen, wait, reopen, write, out 4100 ms from 100 error 55, wait"},
        {"back as another file: gone on in the next file",
         {{100, LOST}, {2100, ASK}, {2100, FOREIGN}, {2100, ASK}, {2200, WRITTEN}},
         "reopen, write, out 2100 ms from 100 error 55"},
        // Lost again before the audio that waited is all written: one outage.
        {"lost again while catching up",
         {{100, LOST},
          {2100, SAME},
          {2100, ASK},
          {2150, LOST},
          {2150, ASK},
          {4150, ASK},
          {4150, SAME},
          {4200, WRITTEN}},
         "write, wait, reopen, out 4100 ms from 100 error 55"},
        // A full disk keeps its handle: written again through it until freed.
        {"a full disk freed",
         {{100, FULL}, {1000, ASK}, {2100, ASK}, {2100, FULL}, {4100, ASK}, {4150, WRITTEN}},
         "wait, write, write, full 4050 ms from 100 error 112"},
        {"full, then lost", {{100, FULL}, {2100, LOST}, {4100, ASK}}, "reopen"},
        // Held open by another program: waited for, and that is the reason told.
        {"held by another program",
         {{100, LOST},
          {2100, ASK},
          {2100, HELD},
          {4099, ASK},
          {4100, ASK},
          {4100, SAME},
          {4200, WRITTEN}},
         "reopen, wait, reopen, out 4100 ms from 100 error 32"},
        // Stop and log-off wait for the disk; the save ends once all is written.
        {"Stop while the disk is lost",
         {{100, LOST},
          {500, STOP},
          {500, IDLE},
          {2100, ASK},
          {2100, SAME},
          {2100, ASK},
          {2200, WRITTEN},
          {2200, IDLE}},
         "wait, reopen, write, out 2100 ms from 100 error 55, finish"},
        {"Stop while the disk is full",
         {{100, FULL}, {500, STOP}, {2100, ASK}, {2200, WRITTEN}, {2200, IDLE}},
         "write, full 2100 ms from 100 error 112, finish"},
        {"Stop while catching up",
         {{100, LOST}, {2100, SAME}, {2100, STOP}, {2100, IDLE}},
         "write"},
        // Close, told to end now, gives up at once whatever the disk does.
        {"Close while the disk is lost", {{100, LOST}, {500, GIVE_UP}, {500, ASK}}, "give up"},
        {"Close while the disk is full", {{100, FULL}, {500, GIVE_UP}, {2100, ASK}}, "give up"},
        {"Close while catching up",
         {{100, LOST}, {2100, SAME}, {2100, GIVE_UP}, {2100, ASK}},
         "give up"},
        // With room on this PC's disk, what waits goes there from the first
        // failure; once the archive is back, new audio joins the spill's end
        // until all of it is joined, and only then goes to the archive.
        {"lost, kept on this PC, joined when back",
         {{0, LOCAL_ROOM},
          {100, LOST},
          {100, ASK},
          {100, SPILLED},
          {500, ASK},
          {500, IDLE},
          {2100, IDLE},
          {2100, SAME},
          {2100, ASK},
          {2100, IDLE},
          {2200, WRITTEN},
          {2200, IDLE},
          {2300, JOINED},
          {2300, IDLE},
          {2300, REMOVED},
          {2300, ASK}},
         "spill, spill, wait, reopen, spill, join, out 2100 ms from 100 error 55, join, "
         "remove spill, write"},
        {"full, kept on this PC, joined through the same handle",
         {{0, LOCAL_ROOM}, {100, FULL}, {100, ASK}, {100, SPILLED}, {2100, IDLE}},
         "spill, join"},
        // This PC's disk full too: the queue holds what it can, for the
        // archive after the spill; nothing is written out of order.
        {"this PC's disk full too",
         {{0, LOCAL_ROOM},
          {100, LOST},
          {100, ASK},
          {100, SPILLED},
          {200, LOCAL_FULL},
          {200, ASK},
          {2100, ASK},
          {2100, SAME},
          {2100, ASK},
          {2150, JOINED},
          {2150, ASK},
          {2150, REMOVED},
          {2150, ASK}},
         "spill, wait, reopen, join, remove spill, write"},
        // Stop and Close give nothing up: the save ends once all that waits
        // is on this PC's disk.
        {"Stop while kept on this PC",
         {{0, LOCAL_ROOM}, {100, LOST}, {100, SPILLED}, {500, STOP}, {500, ASK}, {500, IDLE}},
         "spill, finish"},
        // A spill this PC's disk will not give back is no failure of the
        // archive: it is read again when due, nothing written to the
        // archive before it; Stop ends the save with it kept.
        {"kept on this PC, not read back",
         {{0, LOCAL_ROOM},
          {100, LOST},
          {100, SPILLED},
          {2100, SAME},
          {2100, IDLE},
          {2200, WRITTEN},
          {2200, UNREAD},
          {2200, IDLE},
          {2300, ASK},
          {4200, READ_DUE},
          {4200, IDLE},
          {4300, UNREAD},
          {4300, STOP},
          {4300, IDLE}},
         "join, out 2100 ms from 100 error 55, wait, spill, join, finish"},
        {"Close while kept on this PC",
         {{0, LOCAL_ROOM}, {100, LOST}, {100, SPILLED}, {500, GIVE_UP}, {500, ASK}},
         "give up"},
        // The clock wraps in 49.7 days of uptime.
        {"across the clock's wrap",
         {{UINT32_MAX - 999, LOST}, {999, ASK}, {1000, ASK}, {1000, SAME}, {1100, WRITTEN}},
         "wait, reopen, out 2100 ms from 4294966296 error 55"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Decide(c.moments), c.done) << c.name;
    }
}

// Which failure is which: a quota reached is a full disk, whose handle
// lives on; a file another program holds is waited for; a path where the
// archive cannot be had is gone on from; anything else is out of reach.
TEST(Outage, FailuresJudged) {
    struct {
        uint32_t error;
        bool folderThere;
        bool full;
        ReopenResult reopen;
    } cases[] = {
        {SYSTEM_DISK_FULL, true, true, REOPEN_ABSENT},
        {SYSTEM_HANDLE_DISK_FULL, true, true, REOPEN_ABSENT},
        {SYSTEM_DISK_QUOTA_EXCEEDED, true, true, REOPEN_ABSENT},
        {21, false, false, REOPEN_ABSENT}, // not ready: a USB disk gone
        {64, false, false, REOPEN_ABSENT}, // the network name is no longer there
        {3, false, false, REOPEN_ABSENT},  // its folder gone
        {SYSTEM_FILE_NOT_FOUND, false, false, REOPEN_ABSENT},
        {SYSTEM_FILE_NOT_FOUND, true, false, REOPEN_FOREIGN},
        {SYSTEM_SHARING_VIOLATION, true, false, REOPEN_HELD},
        {SYSTEM_LOCK_VIOLATION, true, false, REOPEN_HELD},
        {SYSTEM_ACCESS_DENIED, true, false, REOPEN_FOREIGN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MeansFull(c.error), c.full) << c.error;
        EXPECT_EQ(JudgeReopenFailure(c.error, c.folderThere), c.reopen) << c.error;
    }
}

} // namespace
