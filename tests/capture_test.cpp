// The capture ring against Wine's real wave input, on a null capture device
// that fills buffers with silence faster than real time.
#include "capture/capture.h"

#include <gtest/gtest.h>
#include <mmsystem.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The device that Wine lists first, by its name.
DeviceChoice FirstDevice() {
    DeviceList devices;
    ReadDeviceNames(devices);
    return ChoiceAt(devices, 0);
}

// The thread's execution state, which can only be read by setting it; what
// is set here keeps nothing required.
EXECUTION_STATE ExecutionState() {
    return SetThreadExecutionState(ES_CONTINUOUS);
}

class CaptureTest : public testing::Test {
  protected:
    void SetUp() override {
        gInstance = GetModuleHandleA(nullptr);
        gRecorderWindow = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          gInstance, nullptr);
        ASSERT_NE(gRecorderWindow, nullptr);
    }
    void TearDown() override {
        DestroyWindow(gRecorderWindow);
    }

    // The tag of the next block-ready message, or 0 if none comes in time.
    // Other messages are left to the window.
    static LPARAM NextBlock(DWORD timeoutMs) {
        const DWORD start = GetTickCount();
        MSG message;
        while (GetTickCount() - start < timeoutMs) {
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == WM_USER && message.wParam == BLOCK_READY_MARK) {
                    return message.lParam;
                }
                DispatchMessageA(&message);
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
        return 0;
    }
};

TEST_F(CaptureTest, FullBuffersComeBackInOrderAndAreRequeued) {
    ASSERT_EQ(StartCapture(FirstDevice(), 44100), CAPTURE_STARTED);
    std::vector<LPARAM> tags;
    for (int n = 0; n < 10; n++) {
        const LPARAM tag = NextBlock(60000);
        ASSERT_NE(tag, 0) << "no block " << n;
        tags.push_back(tag);
        memset(&gWorkBlock, 0x55, sizeof gWorkBlock);
        EXPECT_EQ(RequeueBuffer(tag, GetMessageTime()), CAPTURE_BLOCK);
        // The null device records silence: the copy replaced the pattern.
        EXPECT_EQ(gWorkBlock.frames[0].left, 0);
        EXPECT_EQ(gWorkBlock.frames[FRAMES_PER_BLOCK - 1].right, 0);
    }
    StopCapture();
    EXPECT_EQ(tags, (std::vector<LPARAM>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2}));
    // Every buffer went back while others were still at the device.
    EXPECT_EQ(CaptureGaps().gaps, 0u);
    EXPECT_EQ(CaptureGaps().lostMs, 0u);
}

// Nobody takes the blocks for a while: the ring runs dry, which counts as one
// gap however the blocks are then taken. The time lost runs from the fill of
// the last buffer to the moment a buffer went back to the device.
TEST_F(CaptureTest, RingThatRanDryIsOneGap) {
    ASSERT_EQ(StartCapture(FirstDevice(), 44100), CAPTURE_STARTED);
    const DWORD start = GetTickCount();
    Sleep(4000);
    LPARAM tag = NextBlock(60000);
    ASSERT_EQ(tag, 1);
    EXPECT_EQ(RequeueBuffer(tag, GetMessageTime()), CAPTURE_BLOCK);
    const DWORD requeued = GetTickCount();
    EXPECT_EQ(CaptureGaps().gaps, 1u);
    for (int n = 0; n < 6; n++) {
        tag = NextBlock(60000);
        ASSERT_NE(tag, 0);
        EXPECT_EQ(RequeueBuffer(tag, GetMessageTime()), CAPTURE_BLOCK);
    }
    StopCapture();
    EXPECT_EQ(CaptureGaps().gaps, 1u);
    // The ring fills in at most real time, four blocks of 743 ms.
    EXPECT_GE(CaptureGaps().lostMs, 4000u - 2973u);
    EXPECT_LE(CaptureGaps().lostMs, requeued - start);
}

// A block taken at 8000 Hz and not given back: the device goes on into the
// next buffer, and Stop returns that one less than full, which is never posted.
TEST_F(CaptureTest, StopPostsNothingForAPartlyFilledBuffer) {
    ASSERT_EQ(StartCapture(FirstDevice(), 8000), CAPTURE_STARTED);
    ASSERT_EQ(NextBlock(60000), 1);
    StopCapture();
    EXPECT_EQ(NextBlock(500), 0);
}

// The system is kept from sleeping from start to stop, also while capture
// waits for its device, and is free to sleep after.
TEST_F(CaptureTest, SystemStaysAwakeWhileCapturing) {
    const EXECUTION_STATE required = ES_CONTINUOUS | ES_SYSTEM_REQUIRED;
    ASSERT_EQ(StartCapture(FirstDevice(), 44100), CAPTURE_STARTED);
    EXPECT_EQ(ExecutionState(), required);
    SetThreadExecutionState(required);
    StopCapture();
    EXPECT_EQ(ExecutionState(), static_cast<EXECUTION_STATE>(ES_CONTINUOUS));

    AwaitDevice(FirstDevice(), 44100);
    EXPECT_EQ(ExecutionState(), required);
    SetThreadExecutionState(required);
    ASSERT_EQ(WatchCapture(GetTickCount()), CAPTURE_WAITING);
    EXPECT_EQ(NextBlock(60000), 1); // the device was there all along
    EXPECT_EQ(RequeueBuffer(1, GetMessageTime()), CAPTURE_BLOCK);
    EXPECT_EQ(CaptureState(), CAPTURE_RUNNING);
    EXPECT_EQ(ExecutionState(), required);
    StopCapture();
    EXPECT_EQ(CaptureGaps().gaps, 0u);
    EXPECT_EQ(ExecutionState(), static_cast<EXECUTION_STATE>(ES_CONTINUOUS));
}

TEST_F(CaptureTest, RequeueOfAnUnknownTagChangesNothing) {
    memset(&gWorkBlock, 0x33, sizeof gWorkBlock);
    for (LPARAM tag : {0, 5, -1}) {
        EXPECT_EQ(RequeueBuffer(tag, 0), CAPTURE_NOTHING);
        EXPECT_EQ(gWorkBlock.frames[0].left, 0x3333);
        EXPECT_EQ(gWorkBlock.frames[FRAMES_PER_BLOCK - 1].right, 0x3333);
    }
}

// A start that fails (no such device) is abandoned without leaving anything
// open, so a later start on the working device succeeds.
TEST_F(CaptureTest, FailedStartIsAbandonedCleanly) {
    DeviceChoice missing = FirstDevice();
    missing.occurrence = 1;
    ASSERT_EQ(StartCapture(missing, 44100), CAPTURE_ABSENT);
    AbandonCapture();
    ASSERT_EQ(StartCapture(FirstDevice(), 44100), CAPTURE_STARTED);
    EXPECT_EQ(NextBlock(60000), 1);
    StopCapture();
}

} // namespace
