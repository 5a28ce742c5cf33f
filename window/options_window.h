// The command line, read once as the program starts: it sets the window's
// controls before the window is shown, and may start a recording at once.
#pragma once

#include <windows.h>

// The exit code of a program whose command line was refused.
constexpr int EXIT_REFUSED = 2;

// Reads and checks the options. False when the program is to end here, with
// `exitCode`: the usage was asked for and shown, or the options were refused
// and the refusal shown; nothing has been touched.
bool ReadCommandLine(int& exitCode);
// Sets the device, rate and file the options name in the window, which is
// not yet shown, and the silence alarm. False if a named device is not
// there and is not to be waited for (the refusal is shown).
bool ApplyCommandLine(HWND window);
// Once the window is shown: with /start, records as if Start were pressed.
void StartFromCommandLine(HWND window);
