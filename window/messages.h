// The window's private messages, in the range Windows leaves to a program's
// own windows (a dialog's WM_USER range is its dialog manager's), and its
// timer.
#pragma once

#include <windows.h>

// A buffer the device handed back; lParam is its tag (capture/capture_ring.h).
constexpr UINT BLOCK_READY_MESSAGE = WM_APP + 1;
// Start as the command line asks for it: as Start does, but with nobody
// there to answer a question. Posted, so that it comes once the window shows.
constexpr UINT START_UNATTENDED_MESSAGE = WM_APP + 2;

// The timer that watches a recording and its save.
constexpr UINT_PTR WATCH_TIMER = 1;
