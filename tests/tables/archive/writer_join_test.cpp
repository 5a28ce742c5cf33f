// The spill joined when things go wrong at its edges: this PC's disk that
// will not give it back, a join cut short by a crash.
#include "writer_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// This PC's disk will not give the spill back once, the archive well: no
// outage of the archive is told, nor the archive opened again; the rest is
// joined at the next try, or, Stop meanwhile, by the next Start. The
// outage's reason is its own.
TEST(WriterJoin, FailedReadOfTheSpillIsNoOutage) {
    for (const bool stop : {false, true}) {
        Begin(false);
        Queue(1);
        Work();
        FailNextCall(CALL_WRITE, FILE_FAILED, 21);
        Queue(2);
        Work(2000);
        ASSERT_EQ(News().disk, DISK_UNREACHABLE);
        // The archive opened again and its labels read, then the spill's
        // first block; its second fails.
        FailNextCall(CALL_READ, FILE_FAILED, 23, false, 4);
        Work();
        EXPECT_EQ(Blocks("a.wav"), "1 2") << stop;
        EXPECT_EQ(News().disk, DISK_WELL) << stop;
        if (stop) {
            EndWriting(TestWriter());
            Work();
            EXPECT_FALSE(News().busy);
            EXPECT_EQ(StartAgain(), SPILL_JOINS);
        }
        gNow += 2000;
        TakeCalls();
        Work();
        EXPECT_EQ(TakeCalls().find("open a.wav"), std::string::npos) << stop;
        EXPECT_EQ(Blocks("a.wav"), "1 2 3") << stop;
        EXPECT_EQ(FileAt(SpillOf()), nullptr) << stop;
        EndWriting(TestWriter());
        Work();
        EXPECT_EQ(Labels("a.labels.txt"), std::string("0 Recording started\n"
                                                      "4 Archive out of reach for 2.000 s from\n") +
                                              (stop ? "12 Recording stopped\n"
                                                      "12 Recording started\n"
                                                    : "") +
                                              "12 Recording stopped\n")
            << stop;
        EXPECT_NE(Text("a.labels.txt").find("joined: error 21\n"), std::string::npos) << stop;
    }
}

// Killed in the middle of a join, two of the spill's three parts in the
// archive, their labels written all, in part, not at all, or the last
// written in part, the join
// begun at a Start after a Stop or as the archive came back: the next Start
// joins the spill again over what the archive holds past where the spill
// began, each of its labels once, and the timeline goes on.
TEST(WriterJoin, JoinCutShortByACrashIsJoinedOnceAtTheNextStart) {
    const std::string stopped = "0 Recording started\n"
                                "4 Gap: 1.500 s lost from\n"
                                "4 Archive out of reach for 2.000 s from\n"
                                "16 Stall: no audio for 1.500 s from\n"
                                "24 Recording stopped\n"
                                "24 Recording started\n"
                                "24 Recording ended without a Stop (the program or the computer "
                                "stopped), last heard of\n"
                                "24 Recording started\n"
                                "28 Gap: 1.500 s lost from\n"
                                "28 Recording stopped\n";
    const std::string running = "0 Recording started\n"
                                "4 Archive out of reach for 2.000 s from\n"
                                "4 Gap: 1.500 s lost from\n"
                                "16 Stall: no audio for 1.500 s from\n"
                                "24 Recording ended without a Stop (the program or the computer "
                                "stopped), last heard of\n"
                                "24 Recording started\n"
                                "28 Gap: 1.500 s lost from\n"
                                "28 Recording stopped\n";
    for (const bool stop : {true, false}) {
        // Whole lines of the join's labels that reached the disk, and bytes
        // of the next.
        for (const auto& [labelsLeft, bytesLeft] :
             {std::pair{0u, 0u}, {1u, 0u}, {2u, 0u}, {3u, 0u}, {2u, 12u}}) {
            Begin(false);
            Writer& writer = TestWriter();
            writer.spillPartLimit = WAV_HEADER_SIZE + 2 * sizeof(StereoBlock);
            Queue(1);
            Work();
            LoseDisk();
            Label(LABEL_GAP);
            Queue(3);
            Label(LABEL_STALL);
            Queue(2);
            Work(2000);
            if (stop) {
                EndWriting(writer);
                Work();
            }
            ReturnDisk();
            if (stop) {
                ASSERT_EQ(StartAgain(), SPILL_JOINS);
            } else {
                WorkOnce(writer);
            }
            const std::string before = Text("a.labels.txt");
            WorkOnce(writer);
            WorkOnce(writer);
            ASSERT_EQ(Blocks("a.wav"), "1 2 3 4 5");
            // Killed: of the labels written in the join, only so much
            // reached the disk.
            const std::string joined = Text("a.labels.txt").substr(before.size());
            size_t at = 0;
            for (uint32_t n = 0; at < joined.size() && n < labelsLeft; n++) {
                at = joined.find('\n', at) + 1;
            }
            const std::string left = before + joined.substr(0, at + bytesLeft);
            PutOtherFile("a.labels.txt", std::vector<unsigned char>(left.begin(), left.end()));
            writer.archive = {};
            writer.timeline = {};
            writer.spill = {};
            ASSERT_EQ(StartAgain(), SPILL_JOINS) << stop << labelsLeft;
            Queue(1);
            Label(LABEL_GAP);
            Work();
            EndWriting(writer);
            Work();
            EXPECT_EQ(Blocks("a.wav"), "1 2 3 4 5 6 7") << stop << labelsLeft;
            EXPECT_EQ(FileAt(SpillOf()), nullptr) << stop << labelsLeft;
            // Joined as the archive came back, the join's first label is
            // the outage's own: killed before it reached the disk, it is
            // lost, as with a kill during the outage.
            std::string expected = stop ? stopped : running;
            if (!stop && labelsLeft == 0) {
                expected.erase(expected.find("4 Archive"),
                               expected.find("4 Gap") - expected.find("4 Archive"));
            }
            EXPECT_EQ(Labels("a.labels.txt"), expected) << stop << labelsLeft;
        }
    }
}

} // namespace
