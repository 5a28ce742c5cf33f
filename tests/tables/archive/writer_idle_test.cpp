// Audio kept on this PC's disk joined while nothing is recorded: after a
// Stop during an outage, once the archive is back; at the program's start,
// for what an earlier run left; a Start meanwhile, to that archive or to
// another, and a Close midway, each leaving every frame in the archive
// once, in order, its labels with it.
#include "writer_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Blocks kept on this PC: the queue's share of two outage tries, then a
// join's step of 16 and some.
constexpr uint32_t KEPT_BLOCKS = 20;

// "from to": the numbers of the blocks, in order.
std::string Numbers(uint32_t from, uint32_t to) {
    std::string numbers;
    for (uint32_t n = from; n <= to; n++) {
        numbers.append(numbers.empty() ? "" : " ").append(std::to_string(n));
    }
    return numbers;
}

// A recording into a.wav stopped 20 s into an outage, or the program
// killed then: block 1 in the archive, 2 to 21 on this PC, a gap labelled
// among them.
void EndDuringAnOutage(bool killed) {
    Begin(false);
    Queue(1);
    Work();
    LoseDisk();
    for (uint32_t blocks = 0; blocks < KEPT_BLOCKS; blocks += 2) {
        Queue(2);
        if (blocks == 10) {
            Label(LABEL_GAP);
        }
        Work(2000);
    }
    if (!killed) {
        EndWriting(TestWriter());
        Work();
        ASSERT_FALSE(News().busy);
    }
    ASSERT_EQ(Blocks(SpillOf()), Numbers(2, KEPT_BLOCKS + 1));
}

// The program ends, and a new run starts with a writer of its own.
void Relaunch() {
    Writer& writer = TestWriter();
    writer.archive = {};
    writer.timeline = {};
    writer.spill = {};
    writer.idle = {};
    writer.asked = {};
    writer.news = {};
}

// The join goes as far as its first step: 16 blocks joined, confirmed.
void JoinOneStep() {
    Writer& writer = TestWriter();
    ASSERT_TRUE(WorkOnce(writer)); // the archive taken up
    ASSERT_TRUE(WorkOnce(writer)); // 16 blocks joined
    ASSERT_EQ(News().idleJoin, IDLE_JOIN_JOINING);
    ASSERT_EQ(Blocks("a.wav"), Numbers(1, 17));
}

// A Start, Close or log-off meanwhile: the join is held, and the writer
// answers before the window goes on.
void Hold() {
    HoldWaitingAudio(TestWriter());
    Work();
    EXPECT_EQ(News().idleJoin, IDLE_JOIN_OFF);
}

enum Meanwhile {
    BACK_WHILE_IDLE, // the archive back while the program stays open
    BACK_BEFORE_RUN, // back before the program's next run
    START_SAME,      // a Start to a.wav midway through the join
    START_OTHER,     // a Start to b.wav midway, then its Stop
    CLOSE_MIDWAY,    // the program closed midway, run again
};

struct IdleCase {
    const char* name;
    bool killed;
    Meanwhile meanwhile;
    // a.wav's blocks past the audio kept, and its timeline after the stop.
    const char* after;
    const char* labels;
};

const char* const JOINED = "0 Recording started\n"
                           "53 Gap: 1.500 s lost from\n"
                           "4 Archive out of reach for 20.000 s from\n"
                           "86 Recording stopped\n";

const IdleCase IDLE_CASES[] = {
    {"joined once the archive is back", false, BACK_WHILE_IDLE, "", JOINED},
    {"joined at the program's start", false, BACK_BEFORE_RUN, "", JOINED},
    {"a Start to the archive joins it first", false, START_SAME, " 22",
     "0 Recording started\n"
     "53 Gap: 1.500 s lost from\n"
     "4 Archive out of reach for 20.000 s from\n"
     "86 Recording stopped\n"
     "86 Recording started\n"
     "90 Recording stopped\n"},
    {"a Start to another archive waits for nothing", false, START_OTHER, "", JOINED},
    {"a Close midway leaves it for the next run", false, CLOSE_MIDWAY, "", JOINED},
    // Its end marked once, however often it was taken up.
    {"what a kill left, a Close midway", true, CLOSE_MIDWAY, "",
     "0 Recording started\n"
     "53 Gap: 1.500 s lost from\n"
     "86 Recording ended without a Stop (the program or the computer stopped), last heard of\n"},
};

TEST(WriterIdleJoin, EveryFrameJoinedOnceWhateverComesMeanwhile) {
    for (const IdleCase& row : IDLE_CASES) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(EndDuringAnOutage(row.killed));
        const std::string spill = SpillOf();
        Writer& writer = TestWriter();
        if (row.killed || row.meanwhile == BACK_BEFORE_RUN) {
            Relaunch();
        }
        if (row.meanwhile == BACK_BEFORE_RUN) {
            ReturnDisk();
        }
        JoinWaitingAudio(writer);
        Work(2000);
        if (row.meanwhile != BACK_BEFORE_RUN) {
            // Out of reach still: tried again every two seconds, the audio
            // waiting where it is.
            EXPECT_EQ(News().idleJoin, IDLE_JOIN_LOOKING);
            EXPECT_STREQ(News().keptPath, spill.c_str());
            EXPECT_LE(WriterSleepMs(writer), ARCHIVE_RETRY_MS);
            Work(2000);
            EXPECT_EQ(Blocks("a.wav"), "1");
            ReturnDisk();
            gNow += 2000;
        }
        switch (row.meanwhile) {
        case BACK_WHILE_IDLE:
        case BACK_BEFORE_RUN:
            break;
        case START_SAME:
            ASSERT_NO_FATAL_FAILURE(JoinOneStep());
            Hold();
            // Undone: the archive and its timeline as the join found them.
            EXPECT_EQ(Blocks("a.wav"), "1");
            EXPECT_EQ(Labels("a.labels.txt"), "0 Recording started\n");
            ASSERT_EQ(StartAgain(), SPILL_JOINS);
            Queue(1);
            Work();
            EndWriting(writer);
            Work();
            break;
        case START_OTHER:
            ASSERT_NO_FATAL_FAILURE(JoinOneStep());
            Hold();
            EXPECT_EQ(StartAgain("b.wav"), SPILL_NOTHING);
            Queue(1);
            Work();
            EndWriting(writer);
            Work();
            EXPECT_EQ(Blocks("b.wav"), "22");
            EXPECT_EQ(Blocks("a.wav"), "1");
            JoinWaitingAudio(writer);
            break;
        case CLOSE_MIDWAY:
            ASSERT_NO_FATAL_FAILURE(JoinOneStep());
            Hold();
            EXPECT_NE(FileAt(spill), nullptr);
            Relaunch();
            JoinWaitingAudio(writer);
            break;
        }
        Work();
        Work();
        EXPECT_EQ(Blocks("a.wav"), Numbers(1, KEPT_BLOCKS + 1) + row.after);
        EXPECT_EQ(Labels("a.labels.txt"), row.labels);
        EXPECT_EQ(FileAt(spill), nullptr);
        EXPECT_EQ(FileAt(spill.substr(0, spill.size() - 4) + ".labels.txt"), nullptr);
        EXPECT_EQ(News().idleJoin, IDLE_JOIN_OFF);
        EXPECT_EQ(News().keptBytes, 0u);
        EXPECT_STREQ(News().keptPath, "");
    }
}

// Another file in the archive's place when its disk is back: the audio
// waiting is never joined to it, and that file is left as it is; it is
// not looked for again until the next idle.
TEST(WriterIdleJoin, AnotherFileInTheArchivesPlaceIsLeftAlone) {
    ASSERT_NO_FATAL_FAILURE(EndDuringAnOutage(false));
    const std::string spill = SpillOf();
    ReturnDisk();
    const std::vector<unsigned char> other = FileAt("a.wav")->written;
    PutOtherFile("a.wav", other);
    Writer& writer = TestWriter();
    JoinWaitingAudio(writer);
    Work(2000);
    Work();
    EXPECT_EQ(News().idleJoin, IDLE_JOIN_OFF);
    EXPECT_TRUE(FileAt("a.wav")->written == other);
    EXPECT_EQ(Blocks(spill), Numbers(2, KEPT_BLOCKS + 1));
}

// What a kill left, joined with no recording after it, ends the
// archive's timeline: the next Start marks no second end.
TEST(WriterIdleJoin, WhatAKillLeftEndsTheTimelineOnce) {
    ASSERT_NO_FATAL_FAILURE(EndDuringAnOutage(true));
    Relaunch();
    ReturnDisk();
    Writer& writer = TestWriter();
    JoinWaitingAudio(writer);
    Work();
    ASSERT_EQ(News().idleJoin, IDLE_JOIN_OFF);
    EXPECT_EQ(StartAgain(), SPILL_NOTHING);
    Queue(1);
    Work();
    EndWriting(writer);
    Work();
    EXPECT_EQ(Blocks("a.wav"), Numbers(1, KEPT_BLOCKS + 2));
    EXPECT_EQ(Labels("a.labels.txt"),
              "0 Recording started\n"
              "53 Gap: 1.500 s lost from\n"
              "86 Recording ended without a Stop (the program or the computer stopped), last "
              "heard of\n"
              "86 Recording started\n"
              "90 Recording stopped\n");
}

} // namespace
