// The capture ring against Wine's real wave input, on a null capture device
// that fills buffers with silence faster than real time.
#include "capture/win32/capture.h"

#include <gtest/gtest.h>
#include <mmsystem.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Where the tests take the buffers the device hands back.
StereoBlock gWorkBlock;

// The message the test's window is told of each buffer with.
constexpr UINT BLOCK_READY = WM_APP + 7;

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
        window_ = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        CloseCapture();
        DestroyWindow(window_);
    }

    OpenResult Open(DeviceChoice device, uint32_t rate) {
        const char* renamed = nullptr;
        return OpenCapture(device, rate, window_, BLOCK_READY, false, renamed);
    }

    // The tag of the next block-ready message, or 0 if none comes in time.
    // Other messages are left to the window.
    static LPARAM NextBlock(DWORD timeoutMs) {
        const DWORD start = GetTickCount();
        MSG message;
        while (GetTickCount() - start < timeoutMs) {
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == BLOCK_READY) {
                    return message.lParam;
                }
                DispatchMessageA(&message);
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
        return 0;
    }

    HWND window_ = nullptr;
};

TEST_F(CaptureTest, FullBuffersComeBackInOrderAndAreRequeued) {
    ASSERT_EQ(Open(FirstDevice(), 44100), OPEN_STARTED);
    std::vector<LPARAM> tags;
    for (int n = 0; n < 10; n++) {
        const LPARAM tag = NextBlock(60000);
        ASSERT_NE(tag, 0) << "no block " << n;
        tags.push_back(tag);
        memset(&gWorkBlock, 0x55, sizeof gWorkBlock);
        uint32_t bytes = 0;
        ASSERT_TRUE(TakeBuffer(tag, gWorkBlock, bytes));
        EXPECT_EQ(bytes, sizeof gWorkBlock);
        // The null device records silence: the copy replaced the pattern.
        EXPECT_EQ(gWorkBlock.frames[0].left, 0);
        EXPECT_EQ(gWorkBlock.frames[FRAMES_PER_BLOCK - 1].right, 0);
        // Its message handled, a buffer is no longer the window's to take.
        EXPECT_FALSE(TakeBuffer(tag, gWorkBlock, bytes));
        bool dry = true;
        EXPECT_TRUE(RequeueBuffer(tag, dry));
        // Every buffer went back while others were still at the device.
        EXPECT_FALSE(dry);
    }
    EXPECT_EQ(tags, (std::vector<LPARAM>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2}));
    EXPECT_EQ(CloseCapture(), CLOSE_DONE);
}

// Nobody takes the blocks for a while: the whole ring fills, and the first
// buffer given back finds the device with none.
TEST_F(CaptureTest, RingThatRanDryIsSeen) {
    ASSERT_EQ(Open(FirstDevice(), 44100), OPEN_STARTED);
    Sleep(4000);
    bool dry = false;
    for (LPARAM expected = 1; expected <= 4; expected++) {
        const LPARAM tag = NextBlock(60000);
        ASSERT_EQ(tag, expected);
        uint32_t bytes = 0;
        ASSERT_TRUE(TakeBuffer(tag, gWorkBlock, bytes));
        EXPECT_TRUE(RequeueBuffer(tag, dry));
        EXPECT_EQ(dry, expected == 1) << expected;
    }
}

// A reset hands back every buffer in the order they were queued, whole
// frames each: those whose messages still wait, full, then the one being
// filled, in part, then any empty ones. (The null device fills faster than
// real time; the part of a block is seen end to end, on a device paced to it.)
TEST_F(CaptureTest, ResetHandsBackWhatTheDeviceHolds) {
    ASSERT_EQ(Open(FirstDevice(), 8000), OPEN_STARTED);
    ASSERT_EQ(NextBlock(60000), 1);
    ResetCapture();
    std::vector<std::pair<int, uint32_t>> drained;
    int tag = 0;
    uint32_t bytes = 0;
    while (TakeDrainedBuffer(tag, gWorkBlock, bytes)) {
        drained.push_back({tag, bytes});
    }
    ASSERT_EQ(drained.size(), 4u);
    for (size_t n = 0; n < drained.size(); n++) {
        EXPECT_EQ(drained[n].first, static_cast<int>(n) + 1);
        EXPECT_EQ(drained[n].second % FRAME_BYTES, 0u);
    }
    EXPECT_EQ(drained[0].second, sizeof(StereoBlock));
    EXPECT_EQ(CloseCapture(), CLOSE_DONE);
    // The messages of the buffers handed back are gone with the device.
    EXPECT_EQ(NextBlock(500), 0);
}

// The system is kept from sleeping while asked, and is free to sleep after.
TEST_F(CaptureTest, SystemStaysAwakeWhileAsked) {
    const EXECUTION_STATE required = ES_CONTINUOUS | ES_SYSTEM_REQUIRED;
    KeepSystemAwake(true);
    EXPECT_EQ(ExecutionState(), required);
    SetThreadExecutionState(required);
    KeepSystemAwake(false);
    EXPECT_EQ(ExecutionState(), static_cast<EXECUTION_STATE>(ES_CONTINUOUS));
}

TEST_F(CaptureTest, MessageOfNoBufferTakesNothing) {
    memset(&gWorkBlock, 0x33, sizeof gWorkBlock);
    ASSERT_EQ(Open(FirstDevice(), 44100), OPEN_STARTED);
    for (LPARAM tag : {0, 5, -1}) {
        uint32_t bytes = 0;
        EXPECT_FALSE(TakeBuffer(tag, gWorkBlock, bytes));
        EXPECT_EQ(gWorkBlock.frames[0].left, 0x3333);
        EXPECT_EQ(gWorkBlock.frames[FRAMES_PER_BLOCK - 1].right, 0x3333);
    }
}

// A start that fails (no such device) leaves nothing open, so a later start
// on the working device succeeds.
TEST_F(CaptureTest, FailedStartLeavesNothingOpen) {
    DeviceChoice missing = FirstDevice();
    missing.occurrence = 1;
    ASSERT_EQ(Open(missing, 44100), OPEN_ABSENT);
    ASSERT_EQ(Open(FirstDevice(), 44100), OPEN_STARTED);
    EXPECT_EQ(NextBlock(60000), 1);
}

} // namespace
