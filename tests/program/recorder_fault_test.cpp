// Faults that Wine cannot make by itself, made by a library of the test's own
// (tests/preload/fail_writes.c) that tools/wine-run preloads and that acts in
// the recorder's process alone: once its trigger file exists, the header that
// finalises the archive fails to be written, as on a full disk.
#include "recorder_driver.h"

#include <cstdlib>
#include <cstring>

namespace {

class FaultyRecorder : public Recorder {
  protected:
    const std::string trigger_ = TestPath("fail-last-header");

    void TearDown() override {
        Recorder::TearDown();
        DeleteFileA(trigger_.c_str());
    }

    // The message says that all the audio is in the file and how much of
    // its end the header may leave out, not that the archive could not be
    // written; the file holds every frame stored and a header that claims
    // no more than that.
    void ExpectHeaderReport(const std::string& message, const std::string& path) {
        EXPECT_NE(message.find("header could not be written"), std::string::npos) << message;
        EXPECT_NE(message.find("All the audio recorded is in the file"), std::string::npos)
            << message;
        EXPECT_NE(message.find(path), std::string::npos) << message;
        const uint64_t length = FileLength(path);
        EXPECT_EQ((length - 44) % FRAME_BYTES, 0u);
        const uint32_t claimed = HeaderOf(path).dataSize;
        EXPECT_LE(claimed, length - 44);
        // The time told covers what the header on the disk leaves out: the
        // writer's last batch, of as many blocks as it was behind by, and
        // never more than the file holds.
        const char* told = "may leave out the last ";
        const size_t at = message.find(told);
        ASSERT_NE(at, std::string::npos) << message;
        const double seconds = atof(message.c_str() + at + strlen(told));
        EXPECT_GE(seconds + 1e-9, (length - 44 - claimed) / FRAME_BYTES / 44100.0) << message;
        EXPECT_LE(seconds, (length - 44) / FRAME_BYTES / 44100.0 + 0.1) << message;
    }
};

// Recording again to the file brings the header up to date.
TEST_F(FaultyRecorder, HeaderThatCannotBeWrittenAtStopIsToldAsItIs) {
    const std::string path = TestPath("header-fails.wav");
    SetUpRecording(path, 0);
    ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, 3));
    WriteAll(trigger_, {});
    Press(ID_STOP);
    ExpectHeaderReport(TakeMessage(), path);
    EXPECT_TRUE(Idle());

    ASSERT_TRUE(DeleteFileA(trigger_.c_str()));
    ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, 1));
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    ExpectReadBack(path, 44100, ExpectTrueArchive(path, 44100));
    EXPECT_EQ(CloseAndWait(), 0u);
}

// After "Yes, stop and close" the report is shown, and read, before the
// program ends: the end of the program does not close it unread.
TEST_F(FaultyRecorder, HeaderThatCannotBeWrittenAtCloseIsToldBeforeTheEnd) {
    const std::string path = TestPath("header-fails-at-close.wav");
    SetUpRecording(path, 0);
    ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, 2));
    WriteAll(trigger_, {});
    Press(IDCANCEL);
    EXPECT_EQ(TakeMessage(IDYES), "Harkwell is recording. Stop the recording and close?");
    ASSERT_TRUE(WaitFor([&] { return Find("H A R K") != nullptr; }));
    EXPECT_EQ(WaitForSingleObject(process_, 1000), static_cast<DWORD>(WAIT_TIMEOUT));
    ExpectHeaderReport(TakeMessage(), path);
    ASSERT_EQ(WaitForSingleObject(process_, PATIENCE_MS), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(process_, &code);
    EXPECT_EQ(code, 0u);
}

} // namespace
