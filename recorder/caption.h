// The window's caption: what the recording lost, the alarm when audio stops
// arriving, the disk filling up and the timeline; and the labels of losses.
#pragma once

#include <windows.h>

#include <cstdint>

// The timer that watches for audio while recording.
constexpr UINT_PTR WATCH_TIMER = 1;

// A recording began; `monitoring` when it stores nothing.
void WatchRecording(HWND window, uint32_t rate, bool monitoring);
// A block-ready message is being handled, before its block is stored:
// `arrived` when it brought one.
void NoteBlock(HWND window, bool arrived);
// The block-ready message has been handled, and its block stored if it
// brought one: labels what the capture ring lost, and checks the disk.
void NoteBlockStored(HWND window);
// On the watch timer: the alarms, and a lost device taken up again.
void CheckForSilence(HWND window);
// The recording ended: its losses stay in the caption, nothing else does.
void EndWatch(HWND window);
