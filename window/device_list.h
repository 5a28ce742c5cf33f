// The window's list of input devices, which shows WinMM's devices by name and
// keeps the user's choice by name while devices come and go.
#pragma once

#include "capture/device_names.h"

#include <windows.h>

// Lists the devices as they stand now. The chosen device stays chosen
// wherever it now stands; while it is absent nothing is chosen in the list,
// and it is chosen again when it returns. At first the first device is chosen.
void ListDevices(HWND window);
// The device chosen in the list, or the one chosen last while it is absent.
DeviceChoice ChosenDevice(HWND window);
// Chooses the (first) device of a name given on the command line, or
// remembered from the last run, as if it were picked in the list, whether or
// not it is there now. A name longer
// than WinMM gives is taken as WinMM names it (MatchTypedName); one that
// names several devices so chooses nothing.
TypedNameMatch ChooseDevice(HWND window, const char* typed);
// Why a name longer than WinMM gives chooses nothing, naming the devices there.
const char* LongNameRefusal(const char* typed, TypedNameMatch match);
