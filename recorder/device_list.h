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
