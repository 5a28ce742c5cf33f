// The recorder when the archive's disk stalls, as a USB disk spinning up or a
// share reconnecting does, and when its device stalls past the loss period.
// The test run loads two libraries of its own into this program and the
// recorder: tests/preload/pace.c paces the capture device to real time, and
// plays a tone known frame for frame while the file "tone" beside it exists,
// so that the archive shows whether any frame was lost; tests/preload/stall.c
// holds up every write and flush of the archive while the file "stalled"
// beside it exists.
#include "paced_tone.h"
#include "recorder_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

class StalledDisk : public Recorder {
  protected:
    const std::string control_ = ProgramFolder() + "stalled";
    const std::string tone_ = ProgramFolder() + "tone";

    void SetUp() override {
        WriteAll(tone_, {});
        Unstall();
        Recorder::SetUp();
    }
    void TearDown() override {
        Unstall();
        Recorder::TearDown();
        DeleteFileA(tone_.c_str());
    }
    void Stall() {
        WriteAll(control_, {});
    }
    void Unstall() {
        DeleteFileA(control_.c_str());
    }

    // The slowest the window took to give its caption, asked every 50 ms
    // for `ms`, and the last caption it gave.
    DWORD SlowestAnswer(DWORD ms, std::string& caption) {
        DWORD slowest = 0;
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < ms) {
            DWORD took = 0;
            caption = AskCaption(took);
            slowest = std::max(slowest, took);
            Sleep(50);
        }
        return slowest;
    }
};

// Stalls of 20 s and of a minute: the window answers throughout, the caption
// tells of the audio waiting, and once the disk is back every frame the
// device delivered is in the archive, with no gap.
TEST_F(StalledDisk, StallsOfAMinuteLoseNoFrame) {
    const std::string path = TestPath("stalled.wav");
    SetUpRecording(path, 0);
    Press(ID_START);
    ASSERT_TRUE(WaitFor([&] { return Recording(); }));
    const DWORD started = GetTickCount();
    for (const DWORD stallMs : {20000u, 60000u}) {
        Sleep(2000);
        Stall();
        std::string caption;
        const DWORD slowest = SlowestAnswer(stallMs, caption);
        printf("%lu s stall: slowest answer of the window %lu ms; caption at its end: %s\n",
               stallMs / 1000, slowest, caption.c_str());
        EXPECT_LT(slowest, 1000u);
        EXPECT_EQ(caption.rfind("Harkwell - disk slow, ", 0), 0u) << caption;
        const DWORD back = GetTickCount();
        Unstall();
        ASSERT_TRUE(WaitFor([&] { return Caption() == "Harkwell"; })) << Caption();
        printf("the queue emptied %lu ms after the disk came back\n", GetTickCount() - back);
    }
    const DWORD stopped = GetTickCount();
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    EXPECT_EQ(Caption(), "Harkwell");
    const uint32_t frames = ExpectTrueArchive(path, 44100);
    printf("%.3f s stored for %.3f s recorded\n", frames / 44100.0, (stopped - started) / 1000.0);
    EXPECT_GT(frames / 44100.0, (stopped - started) / 1000.0 - 0.05);
    ExpectUnbrokenTone(path, frames);
    ExpectReadBack(path, 44100, frames);
    // Its start and its stop, and no loss.
    const std::vector<Label> labels = ReadLabels(path);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_TRUE(labels[0].text.starts_with("Recording started ")) << labels[0].text;
    EXPECT_TRUE(labels[1].text.starts_with("Recording stopped ")) << labels[1].text;
    EXPECT_EQ(CloseAndWait(), 0u);
}

// Stop during a stall gives the buttons back at once, and says that the
// recording is being saved; Start waits for the save. Every queued block is
// in the archive.
TEST_F(StalledDisk, StopDuringAStallFinishesOnceTheDiskIsBack) {
    const std::string path = TestPath("stalled-stop.wav");
    SetUpRecording(path, 0);
    Press(ID_START);
    ASSERT_TRUE(WaitFor([&] { return Recording(); }));
    const DWORD started = GetTickCount();
    Sleep(1000);
    Stall();
    Sleep(3000);
    const DWORD stopped = GetTickCount();
    Press(ID_STOP);
    ASSERT_TRUE(WaitFor([&] { return Idle(); }));
    EXPECT_EQ(WaitForCaption("Harkwell - saving, ").rfind("Harkwell - saving, ", 0), 0u);
    EXPECT_NE(Text(ID_LEFT_LEVEL), "");
    const std::string next = TestPath("stalled-next.wav");
    SetUpRecording(next, 0);
    Press(ID_START); // waits for the save
    Sleep(1000);
    EXPECT_TRUE(Idle());
    Unstall();
    // The save done, the waiting Start records again; Stop ends that.
    ASSERT_TRUE(WaitFor([&] { return Recording(); }));
    const uint32_t saved = ExpectTrueArchive(path, 44100);
    ExpectUnbrokenTone(path, saved);
    EXPECT_GT(saved / 44100.0, (stopped - started) / 1000.0 - 0.05);
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    ExpectReadBack(next, 44100, ExpectTrueArchive(next, 44100));
    EXPECT_EQ(CloseAndWait(), 0u);
}

// Close during a stall keeps the window, saying so, until the save is done,
// with every queued block in the archive.
TEST_F(StalledDisk, CloseDuringAStallFinishesOnceTheDiskIsBack) {
    const std::string closed = TestPath("stalled-close.wav");
    SetUpRecording(closed, 0);
    Press(ID_START);
    ASSERT_TRUE(WaitFor([&] { return Recording(); }));
    Sleep(1000);
    Stall();
    Sleep(2000);
    Press(IDCANCEL);
    EXPECT_EQ(TakeMessage(IDYES), "Harkwell is recording. Stop the recording and close?");
    EXPECT_EQ(WaitForCaption("Harkwell - saving, ").rfind("Harkwell - saving, ", 0), 0u);
    EXPECT_EQ(WaitForSingleObject(process_, 2000), static_cast<DWORD>(WAIT_TIMEOUT));
    Unstall();
    ASSERT_EQ(WaitForSingleObject(process_, PATIENCE_MS), WAIT_OBJECT_0);
    const uint32_t frames = ExpectTrueArchive(closed, 44100);
    EXPECT_GT(frames, 2 * 44100u);
    ExpectUnbrokenTone(closed, frames);
    ExpectReadBack(closed, 44100, frames);
}

// Killed during a stall, the program leaves a true archive: its header
// claims only audio on the disk.
TEST_F(StalledDisk, KilledDuringAStallLeavesATrueArchive) {
    const std::string path = TestPath("stalled-killed.wav");
    SetUpRecording(path, 0);
    ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, 2));
    Stall();
    Sleep(3000);
    TerminateProcess(process_, 9);
    WaitForSingleObject(process_, PATIENCE_MS);
    Unstall();
    const uint64_t length = FileLength(path);
    const WavHeader header = HeaderOf(path);
    EXPECT_EQ((length - 44) % FRAME_BYTES, 0u);
    EXPECT_LE(header.dataSize, length - 44);
    EXPECT_GE(header.dataSize, BLOCK);
    EXPECT_EQ(header.riffSize, header.dataSize + 36);
    ExpectReadBack(path, 44100, header.dataSize / FRAME_BYTES);
}

} // namespace

namespace {

// Seconds of a label "Gap: 0.688 s lost from ..." or "Device lost: ..."; -1
// if it is neither.
double LabelLostSeconds(const Label& label) {
    unsigned seconds = 0, ms = 0;
    if (sscanf(label.text.c_str(), "Gap: %u.%u s lost", &seconds, &ms) == 2 ||
        sscanf(label.text.c_str(), "Device lost: %u.%u s lost", &seconds, &ms) == 2) {
        return seconds + ms / 1000.0;
    }
    return -1;
}

// The window held up past its ring, then the device's thread held past the
// loss period with the window running: the device is given up, and what
// its backlog held is gone with it; the close hands back what it had filled.
// The caption counts each loss the timeline marks, with their time; the
// tone runs unbroken between them; the device's loss is no longer than the
// audio missing from the archive.
TEST_F(StalledDisk, HeldUpWindowThenHeldDeviceAgreeWithTheArchive) {
    const std::string path = TestPath("held-device.wav");
    SetUpRecording(path, 0);
    Press(ID_START);
    ASSERT_TRUE(WaitFor([&] { return Recording(); }));
    const DWORD started = GetTickCount();
    Sleep(2000);
    SuspendThreads(true);
    Sleep(3000);
    ResumeThreads();
    Sleep(2000);
    SuspendThreads(false);
    Sleep(6000);
    ResumeThreads();
    std::string caption;
    ASSERT_TRUE(WaitFor([&] { return (caption = Caption()).rfind("Harkwell - 2 gaps, ", 0) == 0; }))
        << Caption();
    Sleep(1000);
    const DWORD stopped = GetTickCount();
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    EXPECT_EQ(Caption(), caption);
    const uint32_t frames = ExpectTrueArchive(path, 44100);
    EXPECT_EQ(CloseAndWait(), 0u);

    const std::vector<Label> labels = ReadLabels(path);
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[1].text.rfind("Gap: ", 0), 0u) << labels[1].text;
    EXPECT_EQ(labels[2].text.rfind("Device lost: ", 0), 0u) << labels[2].text;
    const double gap = LabelLostSeconds(labels[1]);
    const double lost = LabelLostSeconds(labels[2]);
    double shown = 0;
    ASSERT_EQ(sscanf(caption.c_str(), "Harkwell - 2 gaps, %lf s lost", &shown), 1) << caption;
    EXPECT_NEAR(shown, gap + lost, 0.051);
    const double recorded = (stopped - started) / 1000.0;
    printf("%.3f s stored for %.3f s recorded; labelled lost: %.3f s and %.3f s\n",
           frames / 44100.0, recorded, gap, lost);
    // The start reaches the device up to a quarter second before it shows.
    EXPECT_LE(lost, recorded - frames / 44100.0 + 0.25);
    EXPECT_GE(lost, 5.0);

    // The tone breaks only where a loss is marked. A break is found by its
    // left channel's peaks, a period apart while unbroken: the conditioner
    // carries its state across a break, so the audio after one is no fresh
    // conditioning of the tone.
    const std::vector<unsigned char> file = ReadAll(path);
    const auto left = [&](uint32_t n) {
        int16_t v;
        memcpy(&v, &file[WAV_HEADER_SIZE + size_t{n} * FRAME_BYTES], sizeof v);
        return static_cast<int>(v);
    };
    const uint32_t marked[] = {LabelFrame(labels[1], 44100), LabelFrame(labels[2], 44100)};
    int64_t last = -1;
    for (uint32_t n = 3; n + 3 < frames; n++) {
        bool peak = left(n) > 5000;
        for (int d = -3; d <= 3 && peak; d++) {
            peak = d == 0 || (d < 0 ? left(n) > left(n + d) : left(n) >= left(n + d));
        }
        if (!peak) {
            continue;
        }
        if (last >= 0 && n - last != 100) {
            const bool isMarked = std::any_of(std::begin(marked), std::end(marked),
                                              [&](uint32_t at) { return last < at && at <= n; });
            EXPECT_TRUE(isMarked) << "the tone breaks unmarked between frames " << last << " and "
                                  << n;
        }
        last = n;
    }
}

} // namespace
