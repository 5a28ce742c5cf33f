// The capture ring: four buffers cycling between a wave input device and the
// recorder window, which is told of each full one by a block-ready message.
#pragma once

#include "signal/signal.h"

#include <windows.h>

// wParam of the block-ready message (WM_USER); its lParam is the buffer tag.
constexpr WPARAM BLOCK_READY_MARK = 0x00730073;

// Results of RequeueBuffer.
constexpr int CAPTURE_BLOCK = 0;   // a full block is in the work block
constexpr int CAPTURE_NOTHING = 1; // no block: a short buffer, or a message for none

// Set by the recorder before any device is opened: where block-ready messages
// go, and the instance handed to the driver as the callback's data.
extern HWND gRecorderWindow;
extern HINSTANCE gInstance;

// Where RequeueBuffer copies a full buffer, to be conditioned and stored.
extern StereoBlock gWorkBlock;

// Audio lost in the recording under way, or the last one: while the ring ran
// dry (every buffer full and waiting for the window), and what buffers that
// came back less than full held.
struct GapReport {
    uint32_t gaps;
    uint32_t lostMs;
    // Gaps whose loss is known: a dry ring's only once it is over.
    uint32_t measured;
};

// 0 on success, 1 if any step failed; after a failure call AbandonCapture.
int StartCapture(int deviceIndex, uint32_t rate);
// For the block-ready message of `tag`, posted at `postedAt` (its message
// time): takes a full buffer into the work block, and gives the buffer back
// to the device in any case.
int RequeueBuffer(LPARAM tag, DWORD postedAt);
const GapReport& CaptureGaps();
// Also drops every block-ready message still waiting: the recording is over.
void StopCapture();
void AbandonCapture();
