// The writer's steps over the disk in memory, through outages, the 4 GB
// seam and giving up: what reaches the archive and its timeline.
#include "archive/writer.h"

#include "memory_disk.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The writer's clock, moved by the tests.
uint32_t gNow;

constexpr uint32_t RATE = 8000;
// The longest archive that still takes a whole block: the next goes into
// the next file.
constexpr uint32_t LONG = 4294836220;

// The writer's record: too large for the stack.
Writer& TestWriter() {
    static Writer writer;
    return writer;
}

std::string Text(const std::string& path) {
    const MemoryFile* file = FileAt(path);
    return file == nullptr ? "" : std::string(file->written.begin(), file->written.end());
}

// Each label's text, after its start and end, one a line.
std::string Labels(const std::string& path) {
    const std::string text = Text(path);
    std::string labels;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        const size_t tab = line.find('\t', line.find('\t') + 1);
        // The start in whole seconds, then the text without its time stamp.
        const std::string start = line.substr(0, line.find('.'));
        std::string words = line.substr(tab + 1);
        const size_t when = words.find(" 2026-");
        words = when == std::string::npos ? words : words.substr(0, when);
        labels += start + " " + words + "\n";
        at = end + 1;
    }
    return labels;
}

// A recording begins into a.wav, LONG bytes already if `atSeam`.
void Begin(bool atSeam) {
    ResetMemoryDisk();
    gNow = 1000;
    Writer& writer = TestWriter();
    writer.archive = {};
    writer.timeline = {};
    if (atSeam) {
        WavHeader header;
        InitWavHeader(header);
        StampWavHeader(header, RATE, LONG);
        PutLongArchive("a.wav", &header, LONG);
    }
    uint32_t foundRate = 0;
    ASSERT_EQ(OpenArchive(writer.archive, "a.wav", RATE, foundRate), ARCHIVE_OK);
    StartTimeline(writer.timeline, writer.archive, RATE, "Line In");
    ReadyWriter(writer, RATE);
    TakeCalls();
}

void Queue(uint32_t blocks) {
    static StereoBlock block;
    for (uint32_t n = 0; n < blocks; n++) {
        ASSERT_TRUE(QueueAudio(TestWriter(), block, FRAMES_PER_BLOCK));
    }
}

void Label(LabelKind kind) {
    QueueLabelHere(TestWriter(), kind, 1500, gNow, nullptr, 0);
}

// The writer works until it waits; then `ms` pass. Whatever it did, no
// header a flush confirmed claims more than the flush confirmed.
void Work(uint32_t ms = 0) {
    while (WorkOnce(TestWriter())) {
    }
    EXPECT_EQ(ClaimsBeyondConfirmed(), "");
    gNow += ms;
}

WriterNews News() {
    WriterNews news;
    ReadWriter(TestWriter(), news);
    return news;
}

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

// The labels given up with the audio that waited for a full disk are
// counted where the audio on the disk ends.
TEST(WriterSteps, LabelsGivenUpAreToldWhereTheAudioEnds) {
    Begin(false);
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

} // namespace

void LockWriter() {}
void UnlockWriter() {}
void WakeWriter() {}
void SetWriterIdle(bool) {}
uint32_t WriterClock() {
    return gNow;
}
