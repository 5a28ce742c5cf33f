// The capture ring: four buffers cycling between a wave input device and the
// recorder window, which is told of each full one by a block-ready message.
// A device that is lost is closed and opened again, by its name, until it
// works; the recording goes on meanwhile.
#pragma once

#include "device_names.h"
#include "signal/signal.h"

#include <windows.h>

// wParam of the block-ready message (WM_USER); its lParam is the buffer tag.
constexpr WPARAM BLOCK_READY_MARK = 0x00730073;

// Results of RequeueBuffer.
constexpr int CAPTURE_BLOCK = 0;   // a full block is in the work block
constexpr int CAPTURE_NOTHING = 1; // no block: a short buffer, or a message for none

// Results of StartCapture.
constexpr int CAPTURE_STARTED = 0;
constexpr int CAPTURE_FAILED = 1; // the device is there but refused
constexpr int CAPTURE_ABSENT = 2; // the chosen device is not connected

// Results of WatchCapture.
constexpr int CAPTURE_RUNNING = 0;
constexpr int CAPTURE_LOST = 1;    // audio stopped; the device is being opened again
constexpr int CAPTURE_WAITING = 2; // the device was absent at start and is awaited

// Set by the recorder before any device is opened: where block-ready messages
// go, and the instance handed to the driver as the callback's data.
extern HWND gRecorderWindow;
extern HINSTANCE gInstance;

// Where RequeueBuffer copies a full buffer, to be conditioned and stored.
extern StereoBlock gWorkBlock;

// Audio lost in the recording under way, or the last one: while the ring ran
// dry (every buffer full and waiting for the window), what buffers that came
// back less than full held, and while the device was lost.
struct GapReport {
    uint32_t gaps;
    uint32_t lostMs;
    // Gaps whose loss is known: a dry ring's only once it is over.
    uint32_t measured;
};

// WinMM's input devices as they stand now.
void ReadDeviceNames(DeviceList& list);

// Opens the chosen device wherever it now stands in WinMM's numbering. On
// anything but CAPTURE_STARTED nothing is left open.
int StartCapture(const DeviceChoice& device, uint32_t rate);
// A recording that begins without its device: the device is looked for as a
// lost one is, and capture begins when it appears. No gap is counted for the
// wait, since nothing was being recorded.
void AwaitDevice(const DeviceChoice& device, uint32_t rate);
// For the block-ready message of `tag`, posted at `postedAt` (its message
// time): takes a full buffer into the work block, and gives the buffer back
// to the device in any case. A buffer the device refuses means it is lost.
int RequeueBuffer(LPARAM tag, DWORD postedAt);
// Several times a second while recording: decides whether a silent device is
// lost, and opens a lost one again when it is due. Says how capture stands.
int WatchCapture(DWORD now);
// How capture stands, as WatchCapture last said or a block has changed since.
int CaptureState();
// When the audio last arrived, while capture is lost or waiting.
DWORD CaptureLostSince();
const GapReport& CaptureGaps();
// Also drops every block-ready message still waiting: the recording is over.
// A loss under way is counted up to now.
void StopCapture();
void AbandonCapture();
