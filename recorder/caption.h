// The window's caption: what the recording lost, and the alarm when audio
// stops arriving.
#pragma once

#include <windows.h>

#include <cstdint>

// The timer that watches for audio while recording.
constexpr UINT_PTR WATCH_TIMER = 1;

// A recording began; `monitoring` when it stores nothing.
void WatchRecording(HWND window, uint32_t rate, bool monitoring);
// A block-ready message was handled: `arrived` when it brought a block.
void NoteBlock(HWND window, bool arrived);
// On the watch timer: the alarms, and a lost device taken up again.
void CheckForSilence(HWND window);
// The recording ended: its losses stay in the caption, nothing else does.
void EndWatch(HWND window);
