// The writer's real steps on a thread of their own, beside the test's
// thread playing the window's side, built under ThreadSanitizer: what
// crosses between the two (archive/writer.h) crosses under the writer's
// lock, and nothing else of the writer is touched by both. The window
// queues while the writer writes; it starts again the moment it reads that
// a save is done.
#include "writer_fixture.h"
#include "writer_thread.h"

#include "archive/spill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <thread>

namespace {

// Blocks numbered from 1 in the order the test queues them, whatever the
// recording.
int16_t gNumber;

// The next block, as the window queues it: while the queue is full, it
// looks again, as the next buffer back from the device would.
void QueueBlocks(uint32_t blocks) {
    static StereoBlock block;
    for (uint32_t n = 0; n < blocks; n++) {
        gNumber++;
        std::fill(std::begin(block.frames), std::end(block.frames), StereoFrame{gNumber, gNumber});
        while (!QueueAudio(TestWriter(), block, FRAMES_PER_BLOCK)) {
            std::this_thread::yield();
        }
    }
}

void QueueGap() {
    QueueLabelHere(TestWriter(), LABEL_GAP, 1500, WriterClock(), nullptr, 0);
}

// The window's watch: the save is done once the writer says so.
void WaitForSave() {
    while (News().busy) {
        std::this_thread::yield();
    }
}

// Blocks `from` to `to`, as Blocks gives them.
std::string Numbered(int from, int to) {
    std::string blocks;
    for (int n = from; n <= to; n++) {
        blocks.append(blocks.empty() ? "" : " ").append(std::to_string(n));
    }
    return blocks;
}

// How many of the labels' lines begin with `words`.
size_t CountOf(const std::string& labels, const std::string& words) {
    size_t count = 0;
    for (size_t at = labels.find(words); at != std::string::npos; at = labels.find(words, at + 1)) {
        count++;
    }
    return count;
}

// A recording begun over an empty disk in memory, the writer's thread
// started beside it.
void BeginOnThread() {
    gNumber = 0;
    Begin(false);
    StartWriterThread(TestWriter(), 1000);
}

// The next Start to a.wav, as the window makes it: a join of waiting audio
// held and the writer idle first, then the archive opened, its timeline
// started (joining what waits for it), and the writer readied.
void StartOnceIdle() {
    Writer& writer = TestWriter();
    HoldWaitingAudio(writer);
    WaitUntilWriterIdle();
    uint32_t foundRate = 0;
    ASSERT_EQ(OpenArchive(writer.archive, "a.wav", RATE, foundRate), ARCHIVE_OK);
    StartArchiveTimeline(writer, RATE, "Line In");
    ReadyWriter(writer, RATE);
}

// Recordings one after another, each Start the moment the window reads that
// the save before is done, as a Start kept for after a Stop does: audio
// queued while the writer writes, labels among it, a pause, the end.
TEST(WriterThread, RecordingsQueuedWhileWrittenEachStartedAsTheLastSaveEnds) {
    BeginOnThread();
    Writer& writer = TestWriter();
    for (int recording = 0; recording < 3; recording++) {
        if (recording > 0) {
            uint32_t foundRate = 0;
            ASSERT_EQ(OpenArchive(writer.archive, "a.wav", RATE, foundRate), ARCHIVE_OK);
            ASSERT_EQ(StartArchiveTimeline(writer, RATE, "Line In"), SPILL_NOTHING);
            ReadyWriter(writer, RATE);
        }
        for (int part = 0; part < 4; part++) {
            QueueBlocks(10);
            QueueGap();
        }
        QueuePause(writer);
        QueueBlocks(10);
        EndWriting(writer);
        WaitForSave();
        EXPECT_EQ(News().finalised, ARCHIVE_OK);
    }
    StopWriterThread();
    EXPECT_EQ(Blocks("a.wav"), Numbered(1, 150));
    const std::string labels = Labels("a.labels.txt");
    EXPECT_EQ(CountOf(labels, "Recording started"), 3u) << labels;
    EXPECT_EQ(CountOf(labels, "Gap: 1.500 s lost"), 12u) << labels;
    EXPECT_EQ(CountOf(labels, "Recording stopped"), 3u) << labels;
}

// The archive's disk goes away while the window queues: what waits goes to
// this PC's disk, and once the archive is back it is joined while the
// window goes on queueing, every block in order, the outage told.
TEST(WriterThread, OutageSpilledAndJoinedWhileTheWindowQueues) {
    BeginOnThread();
    Writer& writer = TestWriter();
    QueueBlocks(10);
    WaitUntilWriterWaits();
    LoseDisk();
    QueueBlocks(20);
    QueueGap();
    QueueBlocks(20);
    WaitUntilWriterWaits();
    EXPECT_EQ(News().disk, DISK_UNREACHABLE);
    EXPECT_EQ(News().keptBytes, 40 * sizeof(StereoBlock));
    ReturnDisk();
    MoveWriterClock(ARCHIVE_RETRY_MS);
    QueueBlocks(30);
    QueuePause(writer);
    // A Stop before the archive is back would keep the spill for the next
    // Start: the window's Stop comes once all of it is joined.
    while (News().keptBytes > 0 || News().disk != DISK_WELL) {
        std::this_thread::yield();
    }
    EndWriting(writer);
    WaitForSave();
    StopWriterThread();
    EXPECT_EQ(Blocks("a.wav"), Numbered(1, 80));
    char spill[PATH_SIZE];
    ASSERT_TRUE(SpillPath(LOCAL_FOLDER, "a.wav", writer.archive.identity, spill, sizeof spill));
    EXPECT_EQ(FileAt(spill), nullptr);
    const std::string labels = Labels("a.labels.txt");
    EXPECT_EQ(CountOf(labels, "Archive out of reach"), 1u) << labels;
    EXPECT_EQ(CountOf(labels, "Gap: 1.500 s lost"), 1u) << labels;
    EXPECT_EQ(CountOf(labels, "Recording stopped"), 1u) << labels;
}

// The window makes a label line while the writer makes its own: each is
// made in a record of its caller's, and comes out whole.
TEST(WriterThread, LabelLinesMadeOnBothThreadsAtOnce) {
    BeginOnThread();
    Writer& writer = TestWriter();
    const LabelFacts stall = {LABEL_STALL, RATE,    RATE,   {2027, 1, 2, 3, 4, 5, 0},
                              2500,        nullptr, nullptr};
    for (int n = 0; n < 40; n++) {
        QueueBlocks(1);
        QueueGap();
        EXPECT_STREQ(FormatLabel(stall).text, "1.000000\t1.000000\tStall: no audio for 2.500 s "
                                              "from 2027-01-02T03:04:05+00:00\n");
    }
    EndWriting(writer);
    WaitForSave();
    StopWriterThread();
    EXPECT_EQ(CountOf(Labels("a.labels.txt"), "Gap: 1.500 s lost"), 40u);
}

// Close, told not to wait for a disk that is away, with no room on this PC
// either: what waits is given up and counted, what was confirmed stays.
TEST(WriterThread, WaitingAudioGivenUp) {
    BeginOnThread();
    Writer& writer = TestWriter();
    QueueBlocks(5);
    WaitUntilWriterWaits();
    LimitLocalRoom(SPILL_KEEPS_FREE - 1);
    LoseDisk();
    QueueBlocks(10);
    QueueGap();
    EndWriting(writer);
    GiveUpWriting(writer);
    WaitForSave();
    StopWriterThread();
    EXPECT_EQ(Blocks("a.wav"), Numbered(1, 5));
    EXPECT_EQ(News().failure, ARCHIVE_WRITE_FAILED);
    EXPECT_EQ(News().unwrittenMs, 10 * FRAMES_PER_BLOCK * 1000 / RATE);
}

// A Stop during an outage keeps what waits on this PC's disk. With nothing
// recorded, the writer joins it once the archive is back while the window
// reads its news; a second such wait is held by the next Start, which the
// window makes once the writer is idle. Every block is in the archive once,
// in order, whichever way each join went.
TEST(WriterThread, AudioWaitingJoinedWhileIdleOrHeldByTheNextStart) {
    BeginOnThread();
    Writer& writer = TestWriter();
    for (int outage = 0; outage < 2; outage++) {
        if (outage > 0) {
            ASSERT_NO_FATAL_FAILURE(StartOnceIdle());
        }
        QueueBlocks(10);
        WaitUntilWriterWaits();
        LoseDisk();
        QueueBlocks(30);
        QueueGap();
        EndWriting(writer);
        WaitForSave();
        ASSERT_GT(News().keptBytes, 0u);
        ReturnDisk();
        JoinWaitingAudio(writer);
        MoveWriterClock(ARCHIVE_RETRY_MS);
    }
    // The last join is held by a Start of its own, or done before it.
    ASSERT_NO_FATAL_FAILURE(StartOnceIdle());
    QueueBlocks(10);
    EndWriting(writer);
    WaitForSave();
    StopWriterThread();
    EXPECT_EQ(Blocks("a.wav"), Numbered(1, 90));
    EXPECT_EQ(News().keptBytes, 0u);
    const std::string labels = Labels("a.labels.txt");
    EXPECT_EQ(CountOf(labels, "Gap: 1.500 s lost"), 2u) << labels;
    EXPECT_EQ(CountOf(labels, "Recording started"), 3u) << labels;
}

} // namespace
