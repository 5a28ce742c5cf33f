// The writer's steps with audio waiting on this PC's disk: kept there from
// the archive's first failure, joined in order once it is back, removed once
// the archive confirms it; this PC's disk failing too; Stop during the wait.
#include "writer_fixture.h"

#include <gtest/gtest.h>

namespace {

// A spill is named after its archive, with a number from the archive's
// whole path in any case of its letters and from which file it is: archives
// of one name in two folders, or a new file where one was, never share one.
TEST(WriterSpill, SpillNamedAfterTheArchivesWholePathAndFile) {
    const auto spill = [](const char* archive, uint64_t index = 7) {
        char path[PATH_SIZE] = "";
        return SpillPath("C:\\Users\\a\\AppData\\Local\\Harkwell", archive, {3, index}, path,
                         sizeof path)
                   ? std::string(path)
                   : std::string("refused");
    };
    const std::string radio = spill("D:\\radio\\radio.wav");
    EXPECT_EQ(radio.rfind("C:\\Users\\a\\AppData\\Local\\Harkwell\\radio-", 0), 0u) << radio;
    EXPECT_EQ(radio.size(), strlen("C:\\Users\\a\\AppData\\Local\\Harkwell\\radio-12345678.wav"));
    EXPECT_EQ(spill("d:\\RADIO\\Radio.WAV").substr(radio.size() - 12),
              radio.substr(radio.size() - 12));
    EXPECT_NE(spill("E:\\radio\\radio.wav"), radio);
    EXPECT_NE(spill("D:\\radio\\radio.wav", 8), radio);
    EXPECT_EQ(spill("\\\\server\\share\\log.raw").find("\\log.raw-"), 33u);
    EXPECT_EQ(spill(("D:\\" + std::string(250, 'n') + ".wav").c_str()), "refused");
}

// The queue holds no more than a few blocks, and an outage lasts far longer:
// every block after the first failure waits on this PC's disk, labelled
// there, and is joined in order once the archive is back, new audio after
// it; the spill goes once the archive's flush confirms the last of it.
TEST(WriterSpill, LongOutageIsKeptJoinedAndRemoved) {
    Begin(false);
    const std::string spill = SpillOf();
    Queue(1);
    Work();
    LoseDisk();
    for (int seconds = 0; seconds < 300; seconds += 2) {
        Queue(1);
        if (seconds == 100) {
            Label(LABEL_GAP);
        }
        Work(2000);
    }
    EXPECT_EQ(News().disk, DISK_UNREACHABLE);
    EXPECT_EQ(News().waitingMs, 0u);
    EXPECT_EQ(News().keptBytes, 150 * sizeof(StereoBlock));
    EXPECT_EQ(FileAt(spill)->confirmed.size(), WAV_HEADER_SIZE + 150 * sizeof(StereoBlock));
    EXPECT_EQ(AudioLabels(LabelsBeside(spill)), "208 Gap: 1.500 s lost from\n");
    ReturnDisk();
    Queue(1);
    Work();
    Queue(1);
    Work();
    std::string expected = "1";
    for (int n = 2; n <= 153; n++) {
        expected.append(" ").append(std::to_string(n));
    }
    EXPECT_EQ(Blocks("a.wav"), expected);
    EXPECT_EQ(FileAt(spill), nullptr);
    EXPECT_EQ(FileAt(spill.substr(0, spill.size() - 4) + ".labels.txt"), nullptr);
    EXPECT_EQ(News().keptBytes, 0u);
    EndWriting(TestWriter());
    Work();
    EXPECT_EQ(Labels("a.labels.txt"), "0 Recording started\n"
                                      "4 Archive out of reach for 300.000 s from\n"
                                      "212 Gap: 1.500 s lost from\n"
                                      "626 Recording stopped\n");
    EXPECT_NE(Text("a.labels.txt").find(", its audio kept on this PC and joined: error "),
              std::string::npos);
}

// This PC's disk fails too, writing and then reading: what it confirmed is
// joined first, then what the queue held for the archive, in order;
// nothing confirmed is lost.
TEST(WriterSpill, SpillThatFailsKeepsWhatItConfirmed) {
    Begin(false);
    Queue(1);
    Work();
    LoseDisk();
    Queue(2);
    Work(2000);
    // The spill's next write fails: those blocks stay in the queue.
    FailNextCall(CALL_WRITE, FILE_FAILED, 21);
    Queue(2);
    Work(2000);
    EXPECT_EQ(News().waitingMs, 2 * FRAMES_PER_BLOCK * 1000 / RATE);
    ReturnDisk();
    // Reading it back fails once, at its second block (after the archive's
    // header and labels are read): what was read is joined, and the rest
    // tried again later, as the archive's failures are.
    FailNextCall(CALL_READ, FILE_FAILED, 23, false, 4);
    Work(2000);
    EXPECT_EQ(Blocks("a.wav"), "1 2");
    EXPECT_EQ(News().keptBytes, sizeof(StereoBlock));
    Work();
    EXPECT_EQ(Blocks("a.wav"), "1 2 3 4 5");
    EXPECT_EQ(FileAt(SpillOf()), nullptr);
}

// Stop while the archive is out of reach: the save ends at once, and the
// spill stays whole, a WAV that plays on its own with its timeline.
TEST(WriterSpill, StopLeavesAPlayableSpill) {
    Begin(false);
    Queue(1);
    Work();
    LoseDisk();
    Queue(2);
    Label(LABEL_STALL);
    Queue(1);
    Work(2000);
    EndWriting(TestWriter());
    Work();
    EXPECT_FALSE(News().busy);
    const std::string spill = SpillOf();
    EXPECT_EQ(Blocks(spill), "2 3 4");
    WavHeader header;
    memcpy(&header, FileAt(spill)->confirmed.data(), sizeof header);
    EXPECT_EQ(header.dataSize, 3 * sizeof(StereoBlock));
    const std::string labels = LabelsBeside(spill);
    // The outage so far stands where the audio kept begins.
    EXPECT_EQ(AudioLabels(labels), "8 Stall: no audio for 1.500 s from\n"
                                   "0 Archive out of reach for 2.000 s from\n"
                                   "12 Recording stopped\n");
    EXPECT_EQ(labels.rfind("0 Kept on this PC (file 00000007-", 0), 0u) << labels;
}

// The program ended while audio waited on this PC's disk: the next Start
// to the archive joins that audio first, its labels with it, marks where
// the recording that never reached its Stop ended, and starts after it.
// What the archive's failed flush left after its confirmed end is the
// spill's audio again: joined over, never twice.
TEST(WriterSpill, NextStartJoinsWhatACrashLeftWaiting) {
    Begin(false);
    Queue(1);
    Work();
    FailNextCall(CALL_FLUSH, FILE_FAILED, 21);
    Queue(2);
    Label(LABEL_STALL);
    Work(1000);
    ASSERT_EQ(Blocks("a.wav"), "1");
    ASSERT_EQ(FileAt("a.wav")->written.size(), WAV_HEADER_SIZE + 3 * sizeof(StereoBlock));
    // Killed: nothing more is written.
    Writer& writer = TestWriter();
    writer.archive = {};
    writer.timeline = {};
    writer.spill = {};
    EXPECT_EQ(StartAgain(), SPILL_JOINS);
    Queue(1);
    Label(LABEL_GAP);
    Work();
    EndWriting(writer);
    Work();
    EXPECT_EQ(Blocks("a.wav"), "1 2 3 4");
    EXPECT_EQ(FileAt(SpillOf()), nullptr);
    EXPECT_EQ(Labels("a.labels.txt"),
              "0 Recording started\n"
              "12 Stall: no audio for 1.500 s from\n"
              "12 Recording ended without a Stop (the program or the computer stopped), last "
              "heard of\n"
              "12 Recording started\n"
              "16 Gap: 1.500 s lost from\n"
              "16 Recording stopped\n");
}

// Audio left waiting for a file that is no longer in the archive's place
// is not joined to the file there now, and stays; that file's own outage
// keeps its audio beside it. A spill whose owner cannot be told is kept.
TEST(WriterSpill, SpillOfAnotherFileIsKept) {
    Begin(false);
    const std::string left = SpillOf();
    LoseDisk();
    Queue(1);
    Work(2000);
    EndWriting(TestWriter());
    Work();
    ReturnDisk();
    PutOtherFile("a.wav", {});
    Writer& writer = TestWriter();
    EXPECT_EQ(StartAgain(), SPILL_NOTHING);
    Queue(1);
    Work();
    LoseDisk();
    Queue(1);
    Work(2000);
    EXPECT_NE(SpillOf(), left);
    EXPECT_EQ(Blocks(SpillOf()), "3");
    EXPECT_EQ(Blocks(left), "1");
    EndWriting(writer);
    Work();
    ReturnDisk();
    // Its label file, which names its archive, gone.
    DeleteFileAtPath((SpillOf().substr(0, SpillOf().size() - 4) + ".labels.txt").c_str());
    EXPECT_EQ(StartAgain(), SPILL_KEPT);
    EXPECT_EQ(Blocks(SpillOf()), "3");
}

// A WAV holds 4 GiB: a longer outage goes on in the spill's next part, and
// the parts are joined in order, each label where its audio stands, new
// audio after them; all of them go once the archive confirms the last.
TEST(WriterSpill, OutagePastAPartGoesOnInTheNext) {
    Begin(false);
    TestWriter().spillPartLimit = WAV_HEADER_SIZE + 3 * sizeof(StereoBlock);
    Queue(1);
    Work();
    LoseDisk();
    for (int block = 2; block <= 11; block++) {
        Queue(1);
        if (block == 6) {
            Label(LABEL_GAP);
        }
        Work(2000);
    }
    EXPECT_EQ(News().waitingMs, 0u);
    EXPECT_EQ(News().keptBytes, 10 * sizeof(StereoBlock));
    EXPECT_EQ(Blocks(SpillOf(1)) + " | " + Blocks(SpillOf(2)) + " | " + Blocks(SpillOf(3)) + " | " +
                  Blocks(SpillOf(4)),
              "2 3 4 | 5 6 7 | 8 9 10 | 11");
    EXPECT_EQ(AudioLabels(LabelsBeside(SpillOf(2))), "8 Gap: 1.500 s lost from\n");
    EXPECT_EQ(LabelsBeside(SpillOf(2)).rfind("0 Kept on this PC (file ", 0), 0u);
    ReturnDisk();
    Queue(1);
    Work();
    EXPECT_EQ(Blocks("a.wav"), "1 2 3 4 5 6 7 8 9 10 11 12");
    for (uint32_t part = 1; part <= 4; part++) {
        EXPECT_EQ(FileAt(SpillOf(part)), nullptr) << part;
    }
    EndWriting(TestWriter());
    Work();
    EXPECT_EQ(Labels("a.labels.txt"), "0 Recording started\n"
                                      "4 Archive out of reach for 20.000 s from\n"
                                      "24 Gap: 1.500 s lost from\n"
                                      "49 Recording stopped\n");
}

// Stop with the audio in several parts: each plays on its own, the outage
// told where the first begins; the next Start joins them all, in order,
// before its own audio.
TEST(WriterSpill, NextStartJoinsEveryPartLeft) {
    Begin(false);
    Writer& writer = TestWriter();
    writer.spillPartLimit = WAV_HEADER_SIZE + 2 * sizeof(StereoBlock);
    Queue(1);
    Work();
    LoseDisk();
    Queue(5);
    Work(2000);
    EndWriting(writer);
    Work();
    EXPECT_STREQ(News().keptPath, SpillOf().c_str());
    EXPECT_EQ(Blocks(SpillOf(1)) + " | " + Blocks(SpillOf(2)) + " | " + Blocks(SpillOf(3)),
              "2 3 | 4 5 | 6");
    EXPECT_EQ(AudioLabels(LabelsBeside(SpillOf(1))), "0 Archive out of reach for 2.000 s from\n");
    EXPECT_EQ(AudioLabels(LabelsBeside(SpillOf(3))), "4 Recording stopped\n");
    ReturnDisk();
    ASSERT_EQ(StartAgain(), SPILL_JOINS);
    Queue(1);
    Work();
    EndWriting(writer);
    Work();
    EXPECT_EQ(Blocks("a.wav"), "1 2 3 4 5 6 7");
    EXPECT_EQ(FileAt(SpillOf(1)), nullptr);
    EXPECT_EQ(FileAt(SpillOf(3)), nullptr);
    EXPECT_EQ(Labels("a.labels.txt"), "0 Recording started\n"
                                      "4 Archive out of reach for 2.000 s from\n"
                                      "24 Recording stopped\n"
                                      "24 Recording started\n"
                                      "28 Recording stopped\n");
}

// The archive full, its next file not to be made on a full disk:
// the audio kept waits for that next file, and the next Start, which makes
// it, joins the audio there.
TEST(WriterSpill, AudioForTheNextFileIsJoinedThereAtTheNextStart) {
    Begin(true);
    Queue(1);
    Work();
    LimitRoom(0);
    Queue(1);
    Work(2000);
    ASSERT_TRUE(TestWriter().archive.awaitingNextFile);
    EndWriting(TestWriter());
    Work();
    LimitRoom(uint64_t{1} << 40);
    EXPECT_EQ(StartAgain(), SPILL_JOINS);
    EXPECT_STREQ(TestWriter().archive.path, "a-2.wav");
    Queue(1);
    Work();
    EndWriting(TestWriter());
    Work();
    EXPECT_EQ(Blocks("a-2.wav"), "2 3");
}

// No room on this PC's disk: what overflows the queue is lost, as without a
// spill, and the labels with it are told.
TEST(WriterSpill, NoRoomOnThisPCKeepsTheQueueAlone) {
    Begin(false);
    LimitLocalRoom(SPILL_KEEPS_FREE - 1);
    LoseDisk();
    Queue(2);
    Work(2000);
    EXPECT_EQ(FileAt(SpillOf()), nullptr);
    EXPECT_EQ(News().waitingMs, 2 * FRAMES_PER_BLOCK * 1000 / RATE);
}

} // namespace
