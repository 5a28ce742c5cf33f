// The road of captured audio from the work block to the archive: conditioned,
// shown in the read-outs, and stored.
#pragma once

#include "archive/archive.h"
#include "signal/signal.h"

#include <windows.h>

// Conditions the first `frames` frames of the work block, shows their
// read-outs, and appends them to the archive; at the 4 GB seam the timeline
// goes on into the next file. Their figures in `stats`. Nothing more is
// stored once a write has failed: false then.
bool StoreFrames(HWND window, uint32_t frames, uint32_t rate, StereoStats& stats);
bool WriteFailed();
// The write failure since the last call, or ARCHIVE_OK; stores go on after it.
ArchiveResult TakeWriteFailure();
