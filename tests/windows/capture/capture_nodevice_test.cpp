// The capture ring with no capture device configured at all.
#include "capture/win32/capture.h"

#include <gtest/gtest.h>
#include <mmsystem.h>

#include <cstring>

namespace {

// Nothing chosen and a device by name are both absent, each start leaving
// nothing open, so the next behaves like the first.
TEST(CaptureWithoutDevice, StartFindsNoDevice) {
    EXPECT_EQ(waveInGetNumDevs(), 0u);
    DeviceList devices = {};
    devices.count = 1;
    strcpy(devices.names[0], "Line In");
    for (int position : {-1, 0, -1}) {
        DeviceChoice choice = ChoiceAt(devices, position);
        const char* renamed = nullptr;
        EXPECT_EQ(OpenCapture(choice, 44100, nullptr, WM_APP, false, renamed), OPEN_ABSENT)
            << position;
        EXPECT_EQ(CloseCapture(), CLOSE_DONE) << position;
    }
}

} // namespace
