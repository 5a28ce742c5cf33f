// The recording under way, as the window meets it: the block-ready messages
// and watch ticks handed to the recording's carry-out, whose platform
// functions this file defines over WinMM, the writer and the window.
#pragma once

#include "archive/writer.h"
#include "capture/device_names.h"
#include "recorder/recording.h"

#include <windows.h>

// A recording begins on `device`, opened (or, `awaiting`, to be waited for).
void BeginFlow(HWND window, uint32_t rate, bool monitoring, bool awaiting,
               const DeviceChoice& device, const SilenceRule& silence);
bool FlowUnderWay();
void FlowBlockReady(HWND window, LPARAM tag);
// The watch: the recording's, or, once it is over, a device whose close was
// refused closed again.
void FlowTick(HWND window);
bool FlowDeviceHeld();
// The device's clock as the recording measured it, for the stop label.
ClockFacts FlowDeviceClock();
// The recording ends: the device is closed and what it held stored, the
// losses under way counted and labelled. The writer still has to save it.
void EndFlow();
// The writer's news of the archive's disk, as the recording takes it.
DiskNews DiskNewsOf(const WriterNews& news);
// What the caption tells of the recording, the last one's losses once it is over.
const CaptionFacts& FlowFacts();
