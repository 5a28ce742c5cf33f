// The capture ring over WinMM: RING_SIZE buffers cycling between a wave input
// device and the window, in the order capture/capture_ring.h keeps, the
// window told of each buffer the device hands back by a message of its
// choosing. A thin layer: what each buffer means, and when a device is given
// up or opened again, the recording decides.
#pragma once

#include "capture/device_names.h"
#include "signal/signal.h"

#include <windows.h>

// WinMM's input devices as they stand now.
void ReadDeviceNames(DeviceList& list);

// Opens the chosen device, wherever it now stands in WinMM's numbering, at
// `rate`, with every buffer queued and running; each buffer handed back is
// posted to `window` as `blockMessage`, its lParam the buffer's tag. A device opened again after a
// loss (`lost`) is found as FindLostDevice finds it; `renamedTo` then names it if it came back
// under another name, which it keeps. On anything but OPEN_STARTED nothing is left open.
OpenResult OpenCapture(DeviceChoice& device, uint32_t rate, HWND window, UINT blockMessage,
                       bool lost, const char*& renamedTo);
// Copies the buffer of `tag`, handed back by the device, into `block`:
// false for a message that names no buffer handed back.
bool TakeBuffer(LPARAM tag, StereoBlock& block, uint32_t& bytes);
// Gives the buffer back to the device; false if the device refused it.
// `ringWasDry` when no other buffer was at the device.
bool RequeueBuffer(LPARAM tag, bool& ringWasDry);
// Stops the device, which hands every buffer back.
void ResetCapture();
// After ResetCapture: the next buffer the device had, in the order they
// were queued, copied into `block`; false when none is left.
bool TakeDrainedBuffer(int& tag, StereoBlock& block, uint32_t& bytes);
// Lets the device go, and drops the block-ready messages still waiting,
// which name buffers that are no longer its own. A refused close keeps the
// handle: the next close, or open, tries again.
CloseResult CloseCapture();
// The system stays awake while a recording is under way, lost device or
// not; the display may sleep.
void KeepSystemAwake(bool awake);
