// A recording started from the window's choices: the rate, the file and the
// device read and judged, the archive, the timeline, the writer and the
// device opened, and the recording begun.
#pragma once

#include <windows.h>

#include <cstdint>

// The silence alarm of the recordings to come: the level in tenths of a
// dBFS and the time in seconds (0: off), as the command line sets them.
void SetSilenceAlarm(int32_t levelTenths, uint32_t seconds);
// The rate of the last Start; it stays for the next.
uint32_t SelectedRate();
// Idle has Start enabled and Stop disabled; recording the reverse.
void ShowButtons(HWND window, bool recording);
// Starts a recording as the session decided; true once it is under way. A
// person at the window (`attended`) is asked and told; the command line's
// start waits for a device nobody is there to connect. Refused, it has
// told why and changed nothing.
bool StartRecordingNow(HWND window, bool attended);
