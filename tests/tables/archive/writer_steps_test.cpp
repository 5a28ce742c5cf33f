// The writer's steps over the disk in memory, through outages, the 4 GB
// seam and giving up: what reaches the archive and its timeline.
#include "writer_fixture.h"

#include "archive/writer_steps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

namespace {

// A seam that falls inside the batch written after an outage: the outage is
// told in the timeline of the file it was written again in, where it was.
TEST(WriterSteps, OutageEndedAtTheSeamIsToldInTheFileLeft) {
    Begin(true);
    LoseDisk();
    Queue(2);
    Work(2000);
    ASSERT_EQ(News().disk, DISK_UNREACHABLE);
    ReturnDisk();
    Work(0);
    EXPECT_EQ(News().seams, 1u);
    EXPECT_EQ(Labels("a.labels.txt"), "134213 Recording started\n"
                                      "134213 Archive out of reach for 2.000 s from\n"
                                      "134217 Recording goes on in a-2.wav\n");
    EXPECT_EQ(Labels("a-2.labels.txt"), "0 Recording continued from a.wav\n");
}

// A mark of the clocks stands at its sample, its own time told, whether its
// audio went to the archive at once, waited on this PC's disk during an
// outage, or went on past the seam; the stop tells the device's clock.
TEST(WriterSteps, ClockMarksStandAtTheirSample) {
    for (const bool atSeam : {false, true}) {
        Begin(atSeam);
        const LocalTime hour = {2026, 12, 14, 7, 0, 0, 60};
        Queue(2);
        QueueClockLabel(TestWriter(), LABEL_WALL_CLOCK, hour, {}, FRAMES_PER_BLOCK / 2);
        Work();
        LoseDisk();
        Queue(1);
        QueueClockLabel(TestWriter(), LABEL_CLOCK_STEP, hour, {30000, 0, false, 0}, 0);
        Work(2000);
        ReturnDisk();
        Work();
        EndWriting(TestWriter(), {0, 0, true, -250});
        Work();
        const std::string labels = Text(atSeam ? "a-2.labels.txt" : "a.labels.txt");
        EXPECT_NE(labels.find((atSeam ? "2.048000\t2.048000" : "6.144000\t6.144000") +
                              std::string("\tWall clock 2026-12-14T07:00:00.000+01:00\n")),
                  std::string::npos)
            << labels;
        EXPECT_NE(labels.find((atSeam ? "8.192000\t8.192000" : "12.288000\t12.288000") +
                              std::string("\tPC clock set forward by 30.000 s")),
                  std::string::npos)
            << labels;
        EXPECT_NE(labels.find(", device clock 0.999750 of 8000 Hz: 21.6 s a day slow\n"),
                  std::string::npos)
            << labels;
    }
}

// The first write into the next file fails: the timeline stays the file
// left's until the move is told, and tells it there; found again as it
// was, the next file takes the audio; found foreign, the recording goes on
// in the file after it, counted once, continued from the file left.
TEST(WriterSteps, MoveWhoseFirstWriteFailedIsToldInTheFileLeft) {
    for (const bool foreign : {false, true}) {
        Begin(true);
        Queue(2);
        // The full file's header, the next file's, then the audio.
        FailNextCall(CALL_WRITE, FILE_FAILED, 21, false, 3);
        Work(2000);
        ASSERT_EQ(News().disk, DISK_UNREACHABLE) << foreign;
        if (foreign) {
            PutOtherFile("a-2.wav", std::vector<unsigned char>(100, 1));
        }
        Work(0);
        Label(LABEL_GAP);
        Queue(1);
        Work(0);
        EndWriting(TestWriter());
        Work(0);
        const std::string next = foreign ? "a-3" : "a-2";
        EXPECT_EQ(News().seams, 1u) << foreign;
        EXPECT_EQ(Labels("a.labels.txt"), "134213 Recording started\n"
                                          "134217 Recording goes on in " +
                                              next + ".wav\n")
            << foreign;
        EXPECT_EQ(Labels(next + ".labels.txt"), "0 Recording continued from a.wav\n"
                                                "0 Archive out of reach for 2.000 s from\n"
                                                "4 Gap: 1.500 s lost from\n"
                                                "8 Recording stopped\n")
            << foreign;
        EXPECT_EQ(Text("a-2.labels.txt").empty(), foreign) << foreign;
    }
}

// Labels that find the label file failing are counted, and told once it
// takes labels again.
TEST(WriterSteps, LabelsTheTimelineCouldNotTakeAreTold) {
    Begin(false);
    Queue(1);
    Label(LABEL_GAP);
    // The audio, its header, then the label.
    FailNextCall(CALL_WRITE, FILE_FAILED, 21, false, 2);
    Work();
    EXPECT_EQ(News().timeline, TIMELINE_FAILED);
    Queue(1);
    Label(LABEL_STALL);
    Work();
    EndWriting(TestWriter());
    Work();
    EXPECT_EQ(Labels("a.labels.txt"), "0 Recording started\n"
                                      "8 Labels lost: 2 could not be written to the timeline\n"
                                      "8 Recording stopped\n");
}

// Close gives up what waits for a disk out of reach: the save is done, and
// the archive is touched no more when the disk comes back.
TEST(WriterSteps, NothingIsTouchedOnceASaveIsGivenUp) {
    Begin(false);
    LoseDisk();
    Queue(1);
    Work(2000);
    ASSERT_EQ(News().disk, DISK_UNREACHABLE);
    EndWriting(TestWriter());
    GiveUpWriting(TestWriter());
    Work();
    EXPECT_FALSE(News().busy);
    ReturnDisk();
    TakeCalls();
    for (int tries = 0; tries < 3; tries++) {
        Work(2000);
    }
    EXPECT_EQ(TakeCalls(), "");
    EXPECT_EQ(FileAt("a-2.wav"), nullptr);
}

// The labels given up with the audio that waited for a full disk, with no
// room on this PC's disk either, are counted where the audio on the disk
// ends.
TEST(WriterSteps, LabelsGivenUpAreToldWhereTheAudioEnds) {
    Begin(false);
    LimitLocalRoom(0);
    Queue(1);
    Work();
    FailNextCall(CALL_WRITE, FILE_FULL, 112);
    Queue(2);
    Label(LABEL_GAP);
    Label(LABEL_STALL);
    Work(2000);
    ASSERT_EQ(News().disk, DISK_FULL);
    EndWriting(TestWriter());
    GiveUpWriting(TestWriter());
    Work();
    EXPECT_EQ(Labels("a.labels.txt"),
              "0 Recording started\n"
              "4 Labels lost: 2 given up with the audio that waited for the disk\n"
              "4 Recording stopped\n");
}

// A pause asked for while the disk is out of reach is carried out once it
// is back: the header that claims all the audio reaches the disk.
TEST(WriterSteps, PauseDuringAnOutageIsKept) {
    Begin(false);
    LoseDisk();
    Queue(1);
    Work(2000);
    QueuePause(TestWriter());
    Work(2000);
    ReturnDisk();
    Work();
    const MemoryFile* archive = FileAt("a.wav");
    ASSERT_NE(archive, nullptr);
    WavHeader header;
    memcpy(&header, archive->confirmed.data(), sizeof header);
    EXPECT_EQ(header.dataSize, FRAMES_PER_BLOCK * FRAME_BYTES);
}

// The next file at the seam takes its header, but its first block finds the
// disk full: the outage is told in the next file's timeline, where its
// writing started again, whether the audio waited on this PC's disk or in
// the queue.
TEST(WriterSteps, OutageAtTheNextFilesFirstBlockIsToldThere) {
    for (const bool spill : {true, false}) {
        Begin(true);
        if (!spill) {
            LimitLocalRoom(0);
        }
        Queue(1);
        Work();
        LimitRoom(WAV_HEADER_SIZE);
        Queue(1);
        Work(2000);
        ASSERT_EQ(News().disk, DISK_FULL) << spill;
        Queue(1);
        Work(2000);
        LimitRoom(uint64_t{1} << 40);
        Work();
        EndWriting(TestWriter());
        Work();
        EXPECT_EQ(Labels("a.labels.txt"), "134213 Recording started\n"
                                          "134217 Recording goes on in a-2.wav\n")
            << spill;
        EXPECT_EQ(Labels("a-2.labels.txt"), "0 Recording continued from a.wav\n"
                                            "0 Disk full for 4.000 s from\n"
                                            "8 Recording stopped\n")
            << spill;
    }
}

// The disk comes back with another file in the archive's place: the file
// left's label file, back with its disk, tells where the recording went,
// whether the audio waited on this PC's disk or in the queue; only if it
// cannot be opened again is that label counted lost, in the next file.
TEST(WriterSteps, FileLeftAfterAnOutageTellsWhereTheRecordingWent) {
    for (const auto& [spill, labelsBack] : {std::pair{true, true}, {false, true}, {true, false}}) {
        Begin(false);
        if (!spill) {
            LimitLocalRoom(0);
        }
        Queue(1);
        Work();
        LoseDisk();
        Queue(1);
        Work(2000);
        PutOtherFile("a.wav", std::vector<unsigned char>(100, 1));
        ReturnDisk();
        if (!labelsBack) {
            // a.wav, a-2.wav, then the label file.
            FailNextCall(CALL_OPEN, FILE_FAILED, 5, false, 2);
        }
        Work();
        EndWriting(TestWriter());
        Work();
        EXPECT_EQ(Labels("a.labels.txt"),
                  labelsBack ? "0 Recording started\n4 Recording goes on in a-2.wav\n"
                             : "0 Recording started\n")
            << spill << labelsBack;
        EXPECT_EQ(
            Labels("a-2.labels.txt"),
            std::string("0 Recording continued from a.wav\n") +
                (labelsBack ? "" : "0 Labels lost: 1 could not be written to the timeline\n") +
                "0 Archive out of reach for 2.000 s from\n"
                "4 Recording stopped\n")
            << spill << labelsBack;
    }
}

} // namespace

namespace {

// A label's place in the file being written, from where its audio stands
// in the recording's stream: one back before the file's first audio stands
// at that audio's start; one further on than a file holds, at its last whole
// frame, never wrapped round to its start.
TEST(WriterSteps, LabelsStandWithinTheFile) {
    struct {
        uint32_t fileBase;
        uint64_t fileStream;
        uint64_t stream;
        uint32_t length;
    } cases[] = {
        {WAV_HEADER_SIZE, 0, 400, WAV_HEADER_SIZE + 400},
        {WAV_HEADER_SIZE, 4000, 400, WAV_HEADER_SIZE},
        {WAV_HEADER_SIZE, 0, (uint64_t{1} << 32) + 8, UINT32_MAX - 3},
        {LONG, uint64_t{1} << 40, (uint64_t{1} << 40) + 1000000, UINT32_MAX - 3},
    };
    Writer& writer = TestWriter();
    for (const auto& c : cases) {
        writer.fileBase = c.fileBase;
        writer.fileStream = c.fileStream;
        EXPECT_EQ(ArchiveLengthAt(writer, c.stream), c.length) << c.stream;
    }
}

} // namespace
