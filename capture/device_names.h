// The input devices by name: WinMM numbers its devices afresh whenever one
// comes or goes, so a device is chosen, kept and found again by its name.
// Portable: no platform header.
#pragma once

#include <cstdint>

// A device name in UTF-8: WinMM's 31 UTF-16 units take at most 93 bytes.
constexpr int DEVICE_NAME_SIZE = 96;
// Devices beyond these are not offered.
constexpr int MAX_DEVICES = 32;

// FindDevice's result when no device of the chosen one's name is there.
constexpr int DEVICE_ABSENT = -1;

// WinMM's devices in its numbering, as read at one moment.
struct DeviceList {
    int count;
    char names[MAX_DEVICES][DEVICE_NAME_SIZE];
};

// A device as the user chose it. Devices of the same name (two of one make)
// cannot be told apart by name: they are told apart by their order, which
// WinMM keeps among them, so `occurrence` says which of them it is, from 0.
// An empty name chooses nothing.
struct DeviceChoice {
    char name[DEVICE_NAME_SIZE];
    int occurrence;
};

// The choice of the device at `position` of the list; position outside the
// list chooses nothing.
DeviceChoice ChoiceAt(const DeviceList& list, int position);
// The position of the chosen device in the list, or DEVICE_ABSENT.
int FindDevice(const DeviceList& list, const DeviceChoice& choice);

// What Start says, below "Wave Error!", when the chosen device is absent: it
// names the device, or says that none is connected when nothing was chosen.
// Valid until the next call.
const char* FormatAbsentDevice(const DeviceChoice& choice);
