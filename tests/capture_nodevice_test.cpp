// The capture ring with no capture device configured at all.
#include "capture/capture.h"

#include <gtest/gtest.h>
#include <mmsystem.h>

#include <cstring>

namespace {

// Nothing chosen and a device by name are both absent; each start leaves
// nothing open and the system free to sleep, so the next behaves like the first.
TEST(CaptureWithoutDevice, StartFindsNoDevice) {
    EXPECT_EQ(waveInGetNumDevs(), 0u);
    DeviceList devices = {};
    devices.count = 1;
    strcpy(devices.names[0], "Line In");
    SetThreadExecutionState(ES_CONTINUOUS);
    for (int position : {-1, 0, -1}) {
        EXPECT_EQ(StartCapture(ChoiceAt(devices, position), 44100), CAPTURE_ABSENT) << position;
        EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS),
                  static_cast<EXECUTION_STATE>(ES_CONTINUOUS))
            << position;
        AbandonCapture();
    }
}

} // namespace
