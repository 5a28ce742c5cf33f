// The recorder window when its input device is lost and comes back. The test
// run loads a library into this program and the recorder that makes ALSA's
// capture device look unplugged while the file "unplugged" beside them
// exists: Wine's wave input then stops returning buffers, and cannot open the
// device again until the file is gone.
#include "recorder_driver.h"

#include <mmsystem.h>

#include <cstdio>

namespace {

class LostDevice : public Recorder {
  protected:
    const std::string control_ = ProgramFolder() + "unplugged";

    void SetUp() override {
        Replug();
        Recorder::SetUp();
    }
    void TearDown() override {
        Replug();
        Recorder::TearDown();
    }
    void Unplug() {
        WriteAll(control_, {});
    }
    void Replug() {
        DeleteFileA(control_.c_str());
    }
    // Seconds of "Harkwell - input lost for N s", or -1 for another caption.
    int LostFor() {
        int seconds = -1;
        return sscanf(Caption().c_str(), "Harkwell - input lost for %d s", &seconds) == 1 ? seconds
                                                                                          : -1;
    }
};

// Seconds lost in "Harkwell - 1 gap, 14.2 s lost", or -1 for another caption.
double OneGapLost(const std::string& caption) {
    double lost = -1;
    return sscanf(caption.c_str(), "Harkwell - 1 gap, %lf s lost", &lost) == 1 ? lost : -1;
}

// A long loss: the caption says so while it lasts, counting from the last
// block; once the device is back the recording goes on into the same archive
// with no button pressed, and the loss is one gap of the time it lasted.
TEST_F(LostDevice, LostDeviceIsTakenUpAgain) {
    const std::string path = TestPath("lost.wav");
    const std::string labels = TestPath("lost.labels.txt");
    SetUpRecording(path, 0);
    ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, 2));
    const DWORD unplugged = GetTickCount();
    Unplug();
    // Lost a few seconds after the stall alarm, never sooner.
    ASSERT_TRUE(WaitFor([&] { return LostFor() >= 0; })) << Caption();
    EXPECT_GE(GetTickCount() - unplugged, 2900u);
    EXPECT_TRUE(Recording());
    ASSERT_TRUE(WaitFor([&] { return LostFor() >= 9; })) << Caption();
    const uint64_t during = FileLength(path);

    const DWORD replugged = GetTickCount();
    Replug();
    ASSERT_TRUE(WaitFor([&] { return FileLength(path) > during; }));
    printf("first new block stored %lu ms after the device's return\n", GetTickCount() - replugged);
    ASSERT_TRUE(WaitFor([&] { return FileLength(path) >= during + 2 * BLOCK; }));
    ASSERT_TRUE(WaitFor([&] { return OneGapLost(Caption()) >= 0; })) << Caption();
    const double lost = OneGapLost(Caption());
    // From the last block before the loss to the device opened again, which
    // is tried every two seconds.
    EXPECT_GE(lost, (replugged - unplugged) / 1000.0 - 0.8);
    EXPECT_LE(lost, (replugged - unplugged) / 1000.0 + 2.6);
    EXPECT_TRUE(Recording());

    ASSERT_NO_FATAL_FAILURE(StopRecording());
    EXPECT_EQ(OneGapLost(Caption()), lost);
    ExpectReadBack(path, 44100, ExpectTrueArchive(path, 44100));
    // The timeline marks the loss, once, as a lost device and not as the
    // stall it began as, with the time the caption gives.
    const std::vector<unsigned char> bytes = ReadAll(labels);
    const std::string timeline(bytes.begin(), bytes.end());
    const size_t mark = timeline.find("Device lost: ");
    ASSERT_NE(mark, std::string::npos) << timeline;
    EXPECT_EQ(timeline.find("Device lost: ", mark + 1), std::string::npos) << timeline;
    EXPECT_EQ(timeline.find("Stall"), std::string::npos) << timeline;
    double labelled = -1;
    EXPECT_EQ(sscanf(timeline.c_str() + mark, "Device lost: %lf s lost", &labelled), 1);
    EXPECT_NEAR(labelled, lost, 0.051);
    EXPECT_EQ(CloseAndWait(), 0u);
}

// Stop during a loss is as prompt as ever, counts the loss so far, leaves a
// true header and nothing open: Start works again once the device is back.
TEST_F(LostDevice, StopDuringALoss) {
    const std::string path = TestPath("lost-stop.wav");
    SetUpRecording(path, 0);
    ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, 1));
    Unplug();
    ASSERT_TRUE(WaitFor([&] { return LostFor() >= 1; })) << Caption();
    const DWORD pressed = GetTickCount();
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    printf("Stop took %lu ms during a loss\n", GetTickCount() - pressed);
    EXPECT_GT(OneGapLost(Caption()), 1.0) << Caption();
    const uint32_t frames = ExpectTrueArchive(path, 44100);

    Press(ID_START);
    EXPECT_EQ(TakeMessage().rfind("Wave Error!\n", 0), 0u);
    EXPECT_TRUE(Idle());
    Replug();
    ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, 2));
    EXPECT_EQ(Caption(), "Harkwell");
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    EXPECT_GE(ExpectTrueArchive(path, 44100), frames + 2 * FRAMES_PER_BLOCK);
    ExpectReadBack(path, 44100, ExpectTrueArchive(path, 44100));
    EXPECT_EQ(CloseAndWait(), 0u);
}

TEST_F(LostDevice, CloseDuringALoss) {
    const std::string path = TestPath("lost-close.wav");
    SetUpRecording(path, 1);
    ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, 1));
    Unplug();
    ASSERT_TRUE(WaitFor([&] { return LostFor() >= 1; })) << Caption();
    Press(IDCANCEL);
    EXPECT_EQ(TakeMessage(IDYES), "Harkwell is recording. Stop the recording and close?");
    const DWORD pressed = GetTickCount();
    ASSERT_EQ(WaitForSingleObject(process_, PATIENCE_MS), WAIT_OBJECT_0);
    printf("Close took %lu ms during a loss, from the answer to the end of the process\n",
           GetTickCount() - pressed);
    ExpectReadBack(path, 32000, ExpectTrueArchive(path, 32000));
}

// Start with the chosen device absent names it, records nothing and creates
// no file; once it is back, Start records.
TEST_F(LostDevice, StartWhileTheDeviceIsAbsent) {
    const std::vector<std::string> devices = ListOf(ID_DEVICE_LIST);
    ASSERT_EQ(devices.size(), 1u);
    const std::string path = TestPath("absent.wav");
    SetUpRecording(path, 0);
    Unplug();
    Press(ID_START);
    EXPECT_EQ(TakeMessage(),
              "Wave Error!\nThe input device \"" + devices[0] + "\" is not connected.");
    EXPECT_TRUE(Idle());
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    Replug();
    ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, 1));
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    ExpectReadBack(path, 44100, ExpectTrueArchive(path, 44100));
    EXPECT_EQ(CloseAndWait(), 0u);
}

// Harkwell started with "start recording now" before its device is there, as
// at a log-on where Windows has not yet brought a USB device up.
// Wine lists its devices once, so the device is unplugged just after it is
// listed.
class AbsentAtStart : public LostDevice {
  protected:
    void SetUp() override {
        WriteAll(control_, {'l', 'i', 's', 't', 'e', 'd'});
    }

    std::string WaitingCaption() {
        WAVEINCAPSW caps = {};
        EXPECT_EQ(waveInGetDevCapsW(0, &caps, sizeof caps), MMSYSERR_NOERROR);
        char name[128] = "";
        WideCharToMultiByte(CP_UTF8, 0, caps.szPname, -1, name, sizeof name, nullptr, nullptr);
        device_ = name;
        return "Harkwell - waiting for " + device_;
    }

    void StartNow(const std::string& path, const std::string& caption) {
        ASSERT_NO_FATAL_FAILURE(
            Launch("/device \"" + device_ + "\" /file \"" + path + "\" /start"));
        ASSERT_TRUE(WaitFor([&] { return (window_ = Find(caption.c_str())) != nullptr; }));
        // The caption is shown first, then the buttons swapped.
        ASSERT_TRUE(WaitFor([&] { return Recording(); }));
    }

    std::string device_;
};

// The recording begins at once and the caption says it waits for the device,
// however long that takes (waiting is not silence); it records from the
// moment the device appears, into the archive named, with no gap counted:
// nothing was being recorded before. The timeline names the device waited for.
TEST_F(AbsentAtStart, StartNowWaitsForTheDevice) {
    const std::string path = TestPath("start-now-waits.wav");
    const std::string waiting = WaitingCaption();
    ASSERT_NO_FATAL_FAILURE(StartNow(path, waiting));
    EXPECT_EQ(FileLength(path), 44u);
    Sleep(3000); // beyond the stall alarm's three block periods
    EXPECT_EQ(Caption(), waiting);

    const DWORD replugged = GetTickCount();
    Replug();
    ASSERT_TRUE(WaitFor([&] { return FileLength(path) >= 44 + BLOCK; }));
    printf("first block %lu ms after the awaited device's return\n", GetTickCount() - replugged);
    ASSERT_TRUE(WaitFor([&] { return FileLength(path) >= 44 + 3 * BLOCK; }));
    EXPECT_EQ(Caption(), "Harkwell");
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    EXPECT_EQ(Caption(), "Harkwell");
    ExpectReadBack(path, 44100, ExpectTrueArchive(path, 44100));
    EXPECT_EQ(CloseAndWait(), 0u);
    const std::vector<Label> labels = ReadLabels(path);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].text.substr(labels[0].text.size() - device_.size() - 12),
              ", 44100 Hz, " + device_)
        << labels[0].text;
}

// Stop while waiting ends it at once, counts no gap, and leaves the archive
// with a true header.
TEST_F(AbsentAtStart, StopWhileWaiting) {
    const std::string path = TestPath("start-now-stopped.wav");
    const std::string waiting = WaitingCaption();
    ASSERT_NO_FATAL_FAILURE(StartNow(path, waiting));
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    EXPECT_EQ(Caption(), "Harkwell");
    EXPECT_EQ(ExpectTrueArchive(path, 44100), 0u);
    EXPECT_EQ(CloseAndWait(), 0u);
}

} // namespace
