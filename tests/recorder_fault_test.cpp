// Faults that Wine cannot make by itself, made by a library of the test's own
// (tests/fail_writes.c) that tools/wine-run preloads and that acts in the
// recorder's process alone: once the trigger file exists, every write of a
// WAV header fails as on a full disk.
#include "recorder_driver.h"

namespace {

class FaultyRecorder : public Recorder {
  protected:
    const std::string trigger_ = TestPath("fail-headers");

    void TearDown() override {
        Recorder::TearDown();
        DeleteFileA(trigger_.c_str());
    }
};

// The header cannot be written at Stop: the message says that all the audio
// is in the file and how much of its end the header may leave out, not that
// the archive could not be written. Recording again to the file brings the
// header up to date.
TEST_F(FaultyRecorder, HeaderThatCannotBeWrittenAtStopIsToldAsItIs) {
    const std::string path = TestPath("header-fails.wav");
    SetUpRecording(path, 0);
    ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, 3));
    // No block is written once the trigger is there: the device is held up,
    // and its messages still waiting are handled first.
    SuspendThreads(false);
    Sleep(500);
    WriteAll(trigger_, {});
    Press(ID_STOP);
    Sleep(500);
    ResumeThreads();
    const std::string message = TakeMessage();
    EXPECT_NE(message.find("header could not be written"), std::string::npos) << message;
    EXPECT_NE(message.find("All the audio recorded is in the file"), std::string::npos) << message;
    // One block at 44100 Hz, rounded up.
    EXPECT_NE(message.find("may leave out the last 0.8 s"), std::string::npos) << message;
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_TRUE(Idle());
    const uint64_t length = FileLength(path);
    EXPECT_EQ((length - 44) % BLOCK, 0u);
    const uint32_t claimed = HeaderOf(path).dataSize;
    EXPECT_TRUE(claimed == length - 44 || claimed == length - 44 - BLOCK) << claimed;

    ASSERT_TRUE(DeleteFileA(trigger_.c_str()));
    ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, 1));
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    ExpectReadBack(path, 44100, ExpectWholeArchive(path, 44100) * 32768);
    EXPECT_EQ(CloseAndWait(), 0u);
}

} // namespace
