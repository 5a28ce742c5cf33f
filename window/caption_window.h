// The window's caption and its flash: how the recording's news reaches a
// person who is not looking, or is listening to a screen reader.
#pragma once

#include "recorder/caption.h"
#include "signal/signal.h"

#include <windows.h>

// Shows the caption for these facts, with the timeline's state, when it
// differs from the one shown.
void ShowCaption(HWND window, const CaptionFacts& facts, bool recording);
// Once, so that it is noticed, not to nag.
void FlashOnce(HWND window);
// At the program's start: audio that waits on this PC's disk for an archive
// is told, and where, until a recording to that archive joins it.
void ShowAudioWaiting(HWND window);
