// The recorder on a capture device paced to real time (tests/preload/pace.c,
// which the test run loads into this program and the recorder), as a real
// device is: the audio a recording holds is the time it lasted.
#include "recorder_driver.h"

#include <cstdio>

namespace {

// Stop keeps what the device recorded up to the moment it was pressed: the
// whole blocks, then the part of the block it was filling, which the reset
// hands back. The archive ends where Stop was pressed, not at the last block.
TEST_F(Recorder, StopKeepsEverythingRecorded) {
    const struct {
        int entry;
        uint32_t rate;
        DWORD recordMs; // into the second block, far from its end
    } cases[] = {{0, 44100, 1100}, {4, 8000, 5000}};
    for (const auto& c : cases) {
        const std::string path = TestPath("paced-" + std::to_string(c.rate) + ".wav");
        SetUpRecording(path, c.entry);
        Press(ID_START);
        ASSERT_TRUE(WaitFor([&] { return Recording(); }));
        const DWORD started = GetTickCount();
        Sleep(c.recordMs);
        const DWORD stopped = GetTickCount();
        ASSERT_NO_FATAL_FAILURE(StopRecording());
        const uint32_t frames = ExpectTrueArchive(path, c.rate);
        const double recorded = static_cast<double>(frames) / c.rate;
        const double lasted = (stopped - started) / 1000.0;
        printf("%u Hz: %.3f s stored for %.3f s between seeing the recording start and "
               "pressing Stop\n",
               c.rate, recorded, lasted);
        EXPECT_EQ(frames / FRAMES_PER_BLOCK, 1u) << c.rate;
        // The start and Stop each take a moment to reach the device.
        EXPECT_GT(recorded, lasted - 0.05) << c.rate;
        EXPECT_LT(recorded, lasted + 0.25) << c.rate;
        ExpectReadBack(path, c.rate, frames);
    }
    EXPECT_EQ(CloseAndWait(), 0u);
}

} // namespace
