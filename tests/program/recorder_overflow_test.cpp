// The recorder when the archive's disk stalls for longer than the writer's
// queue lasts. The test run loads tests/preload/stall.c into this program and
// the recorder, which holds up every write and flush of the archive while the
// file "stalled" beside it exists; the null device delivers faster than real
// time, so the queue fills in seconds.
#include "recorder_driver.h"

#include <cstdio>
#include <cstring>

namespace {

// The number a note of the caption begins with ("disk slow, 24 s ..."), or
// -1 without it; the null device's silence may be told before it.
double NoteValue(const std::string& caption, const char* note) {
    const size_t at = caption.find(note);
    double value = -1;
    return at != std::string::npos &&
                   sscanf(caption.c_str() + at + strlen(note), "%lf", &value) == 1
               ? value
               : -1;
}

class OverflowingQueue : public Recorder {
  protected:
    const std::string control_ = ProgramFolder() + "stalled";

    void SetUp() override {
        DeleteFileA(control_.c_str());
        Recorder::SetUp();
    }
    void TearDown() override {
        DeleteFileA(control_.c_str());
        Recorder::TearDown();
    }
};

// The audio that finds no room is one gap, counted and labelled with the
// time it held, where it would have been; the recording goes on as soon as
// the disk does, and everything queued before and after is kept.
TEST_F(OverflowingQueue, AudioBeyondTheQueueIsOneGap) {
    const std::string path = TestPath("overflow.wav");
    SetUpRecording(path, 0);
    ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, 2));
    WriteAll(control_, {});
    // Blocks arrive faster than real time and find no room once 71 s wait.
    ASSERT_TRUE(WaitFor([&] { return NoteValue(Caption(), "disk slow, ") >= 70; })) << Caption();
    Sleep(3000);
    // Held up, the writer writes nothing more: what the file holds now was
    // written before the stall, some of it perhaps not yet confirmed by a
    // flush and so still in the queue.
    const uint64_t before = FileLength(path);
    const uint32_t writtenBlocks = static_cast<uint32_t>((before - 44) / BLOCK);
    DeleteFileA(control_.c_str());
    ASSERT_TRUE(WaitFor([&] { return NoteValue(Caption(), "1 gap, ") >= 0; })) << Caption();
    ASSERT_TRUE(WaitFor([&] { return FileLength(path) > before + 100 * BLOCK; }));
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    const double lost = NoteValue(Caption(), "1 gap, ");
    EXPECT_GE(lost, 0) << Caption();
    const uint32_t frames = ExpectTrueArchive(path, 44100);
    ExpectReadBack(path, 44100, frames);

    // One gap among the labels (the null device's silence has its own).
    std::vector<Label> gaps;
    for (const Label& label : ReadLabels(path)) {
        if (label.text.rfind("Gap: ", 0) == 0) {
            gaps.push_back(label);
        }
    }
    ASSERT_EQ(gaps.size(), 1u);
    unsigned seconds = 0, ms = 0;
    ASSERT_EQ(sscanf(gaps[0].text.c_str(), "Gap: %u.%u s lost from ", &seconds, &ms), 2)
        << gaps[0].text;
    EXPECT_NEAR(seconds + ms / 1000.0, lost, 0.051);
    // Whole blocks found no room; the gap stands after those that did.
    const uint32_t at = LabelFrame(gaps[0], 44100);
    EXPECT_EQ(at % FRAMES_PER_BLOCK, 0u);
    // The queue's 96 slots were all used, and hold everything written but
    // not yet confirmed when the disk stalled: the gap stands after all that
    // was written, and no later than a full queue beyond it.
    EXPECT_GE(at, 96 * FRAMES_PER_BLOCK);
    EXPECT_GE(at, writtenBlocks * FRAMES_PER_BLOCK);
    EXPECT_LE(at, (writtenBlocks + 96) * FRAMES_PER_BLOCK) << writtenBlocks << " blocks written";
    EXPECT_EQ((seconds * 1000 + ms) % 743, 0u) << gaps[0].text;
    EXPECT_EQ(CloseAndWait(), 0u);
}

} // namespace
