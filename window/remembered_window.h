// The choices a recording is started with from the window, kept for the
// user in the registry and shown the next time Harkwell opens.
#pragma once

#include <windows.h>

#include <cstdint>

// Shows the remembered device, rate and file in the window, which is not yet
// shown; a choice that is not remembered, or is broken, stays as it is.
void ShowRememberedChoices(HWND window);
// A run set up by the command line remembers nothing: a shortcut or a
// scheduled task must not change what the window opens with next time.
void RememberNothing();
// Remembers the choices of a recording that has just started; an empty file
// name (monitoring) keeps the file remembered before.
void RememberChoices(const char* device, uint32_t rate, const char* path);
