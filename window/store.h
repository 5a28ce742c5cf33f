// The road of captured audio from the work block to the writer: conditioned,
// shown in the read-outs, and queued for the disk.
#pragma once

#include "signal/signal.h"

#include <windows.h>

#include <cstdint>

// Conditions the first `frames` frames of the block taken from the device,
// in place, and shows their read-outs, the length of the archive as
// recorded before them among them; queues them for the disk unless `drop`
// (the queue has no room). Returns what was heard in them.
StereoStats StoreFrames(HWND window, StereoBlock& block, uint32_t frames, uint32_t rate, bool drop);
// The file field names the file the writer writes now, once it has gone on
// into the next file at the 4 GB seam.
void ShowSeam(HWND window);
