// The silence alarm of the real program, on a capture device that delivers a
// known signal (wine/signal.raw beside this program, read from its start each
// time a recording opens the device), paced to real time as a real device
// is: digital silence, a tone, or silence and then a tone. The test run
// loads a library into the recorder that adds a line to the file "flashes"
// beside it each time a window is flashed.
#include "recorder_driver.h"

#include "signal/signal.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t RATE = 44100;
// Far more than a recording here takes: 47 s.
constexpr uint32_t SIGNAL_BLOCKS = 64;

// Digital silence for `quietBlocks` blocks, then a 441 Hz tone whose peak is
// `peak`, both channels alike.
void PlaySilenceThenTone(uint32_t quietBlocks, double peak) {
    std::vector<StereoFrame> frames(SIGNAL_BLOCKS * FRAMES_PER_BLOCK);
    const double pi = std::acos(-1.0);
    for (size_t n = quietBlocks * FRAMES_PER_BLOCK; n < frames.size(); n++) {
        const auto sample = static_cast<int16_t>(std::lround(peak * std::sin(2 * pi * n / 100)));
        frames[n] = {sample, sample};
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(frames.data());
    WriteAll(ProgramFolder() + "wine\\signal.raw",
             std::vector<unsigned char>(bytes, bytes + frames.size() * FRAME_BYTES));
}

class Silence : public Recorder {
  protected:
    const std::string flashes_ = ProgramFolder() + "flashes";

    // Each test starts the program with a command line of its own, once the
    // signal it records is there.
    void SetUp() override {
        DeleteFileA(flashes_.c_str());
    }

    void OpenWith(const std::string& arguments) {
        ASSERT_NO_FATAL_FAILURE(Launch(arguments));
        ASSERT_TRUE(WaitFor([&] { return (window_ = Find("Harkwell")) != nullptr; }));
    }

    void StartRecording(const std::string& path) {
        SetUpRecording(path, 0);
        Press(ID_START);
        ASSERT_TRUE(WaitFor([&] { return Recording() || Find("H A R K"); }));
        ASSERT_TRUE(Recording()) << "instead: " << TakeMessage();
    }

    // The windows flashed since the test began.
    size_t Flashes() {
        return ReadAll(flashes_).size() / strlen("flash\n");
    }
};

// Seconds of a caption that tells a silence of under a minute, or -1.
int SilentFor(const std::string& caption, const char* start = "Harkwell - silent for ") {
    unsigned seconds = 0;
    return caption.rfind(start, 0) == 0 &&
                   sscanf(caption.c_str() + strlen(start), "%u s", &seconds) == 1
               ? static_cast<int>(seconds)
               : -1;
}

// The first frame of the archive whose sound is heard at -60 dBFS, or its
// length in frames if there is none.
uint32_t FirstHeardFrame(const std::string& path) {
    const std::vector<unsigned char> file = ReadAll(path);
    const uint32_t frames = static_cast<uint32_t>((file.size() - 44) / FRAME_BYTES);
    for (uint32_t n = 0; n < frames; n++) {
        StereoFrame frame;
        memcpy(&frame, &file[44 + n * FRAME_BYTES], sizeof frame);
        if (std::abs(frame.left) > 32 || std::abs(frame.right) > 32) {
            return n;
        }
    }
    return frames;
}

// Digital silence, then a tone: set to two seconds, the alarm rises once
// two seconds of silence are stored, flashing the window once; the caption
// tells the silence until the tone comes. The archive holds it all as
// recorded, with no gap; the timeline marks where the silence began and,
// where the block that brought the tone begins, that sound returned, with
// the silence's length.
TEST_F(Silence, SilenceIsToldFlashedOnceAndLabelled) {
    const std::string path = TestPath("silence.wav");
    // 15 s of silence, then a tone at -6 dBFS. The device may pass over a
    // few seconds of the signal before the recording's first block.
    PlaySilenceThenTone(20, 16384);
    ASSERT_NO_FATAL_FAILURE(OpenWith("/silencetime 2s"));
    const int64_t started = UtcSecondsNow();
    ASSERT_NO_FATAL_FAILURE(StartRecording(path));

    const std::string alarm = WaitForCaption("Harkwell - silent for ");
    const int64_t raised = UtcSecondsNow();
    EXPECT_GE(SilentFor(alarm), 2) << alarm;
    // Three blocks make two seconds.
    EXPECT_GE(FileLength(path), 44 + 3 * BLOCK);
    ASSERT_TRUE(WaitFor([&] { return Flashes() == 1; })) << Flashes();
    ASSERT_TRUE(WaitFor([&] { return Caption() == "Harkwell"; })) << Caption();
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    EXPECT_EQ(Caption(), "Harkwell");
    EXPECT_EQ(Flashes(), 1u);
    const uint32_t frames = ExpectTrueArchive(path, RATE);
    ExpectReadBack(path, RATE, frames);
    EXPECT_EQ(CloseAndWait(), 0u);

    const uint32_t heard = FirstHeardFrame(path);
    const uint32_t returned = heard - heard % FRAMES_PER_BLOCK;
    printf("the tone begins at frame %u of the archive, in its block %u\n", heard,
           heard / FRAMES_PER_BLOCK);
    EXPECT_GE(returned, 3 * FRAMES_PER_BLOCK);
    ASSERT_LT(returned, frames);
    const std::vector<Label> labels = ReadLabels(path);
    ASSERT_EQ(labels.size(), 4u);
    const struct {
        uint32_t frame;
        const char* text;
    } want[] = {
        {0, "Recording started "},
        {0, "Silence from "},
        {returned, "Sound returned "},
        {frames, "Recording stopped "},
    };
    for (size_t n = 0; n < labels.size(); n++) {
        EXPECT_EQ(labels[n].text.rfind(want[n].text, 0), 0u) << labels[n].text;
        EXPECT_EQ(LabelFrame(labels[n], RATE), want[n].frame) << labels[n].text;
        // In the order they happened, on the clock.
        EXPECT_GE(LabelUtcSeconds(labels[n]),
                  (n == 0 ? started : LabelUtcSeconds(labels[n - 1])) - 1)
            << labels[n].text;
        EXPECT_LE(LabelUtcSeconds(labels[n]), UtcSecondsNow()) << labels[n].text;
    }
    EXPECT_LE(LabelUtcSeconds(labels[1]), raised) << labels[1].text;
    unsigned seconds = 0, ms = 0;
    ASSERT_EQ(sscanf(labels[2].text.c_str(), "Sound returned %*[^,], after %u.%u s of silence",
                     &seconds, &ms),
              2)
        << labels[2].text;
    EXPECT_EQ(seconds * 1000 + ms, (uint64_t{returned} * 1000 + RATE / 2) / RATE) << labels[2].text;
}

// A tone at -26 dBFS is heard at the alarm's default level, -60 dBFS: no
// caption, no flash, no label. Set above it, the level makes it a silence.
TEST_F(Silence, ToneIsNoSilenceUnlessTheLevelIsSetAboveIt) {
    const std::string path = TestPath("silence-tone.wav");
    PlaySilenceThenTone(0, 1638);
    ASSERT_NO_FATAL_FAILURE(OpenWith("/silencetime 2s"));
    ASSERT_NO_FATAL_FAILURE(StartRecording(path));
    // Twice the alarm's time, the caption read all along.
    std::string caption = "Harkwell";
    ASSERT_TRUE(WaitFor([&] {
        if (Caption() != "Harkwell") {
            caption = Caption();
        }
        return FileLength(path) >= 44 + 6 * BLOCK;
    }));
    EXPECT_EQ(caption, "Harkwell");
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    EXPECT_EQ(Caption(), "Harkwell");
    EXPECT_EQ(Flashes(), 0u);
    EXPECT_EQ(CloseAndWait(), 0u);
    const std::vector<Label> labels = ReadLabels(path);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[1].text.rfind("Recording stopped ", 0), 0u) << labels[1].text;

    ASSERT_NO_FATAL_FAILURE(OpenWith("/silence -20dB /silencetime 2s"));
    ASSERT_NO_FATAL_FAILURE(StartRecording(path));
    EXPECT_GE(SilentFor(WaitForCaption("Harkwell - silent for ")), 2);
    EXPECT_EQ(Flashes(), 1u);
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    EXPECT_EQ(CloseAndWait(), 0u);
}

// Monitoring stores nothing, and tells a silence all the same.
TEST_F(Silence, MonitoringTellsTheSilenceToo) {
    PlaySilenceThenTone(SIGNAL_BLOCKS, 0);
    ASSERT_NO_FATAL_FAILURE(OpenWith("/silencetime 1s"));
    ASSERT_NO_FATAL_FAILURE(StartRecording(""));
    const char* note = "Harkwell - monitoring, nothing is stored, silent for ";
    EXPECT_GE(SilentFor(WaitForCaption(note), note), 1);
    EXPECT_EQ(Flashes(), 1u);
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    EXPECT_EQ(Caption(), "Harkwell");
    EXPECT_EQ(CloseAndWait(), 0u);
}

} // namespace
