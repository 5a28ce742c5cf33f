// The input devices by name: WinMM numbers its devices afresh whenever one
// comes or goes, so a device is chosen, kept and found again by its name.
// Portable: no platform header.
#pragma once

#include <cstdint>

// WinMM cuts a device's name to 31 UTF-16 units; in UTF-8 they take at most
// 93 bytes.
constexpr uint32_t DEVICE_NAME_UNITS = 31;
constexpr int DEVICE_NAME_SIZE = 96;
// Devices beyond these are not offered.
constexpr int MAX_DEVICES = 32;

// FindDevice's result when no device of the chosen one's name is there.
constexpr int DEVICE_ABSENT = -1;

// How opening a device went.
enum OpenResult {
    OPEN_STARTED,
    OPEN_ABSENT,  // no device of its name is connected (or none is chosen)
    OPEN_REFUSED, // it is there but would not start: held by another program, or still closing
};

// How closing a device went. A refused close keeps the handle, whose buffers
// the driver may still fill: nothing is opened until it closes.
enum CloseResult { CLOSE_DONE, CLOSE_REFUSED };
// WinMM's answer to closing a device that still has buffers (WAVERR_STILLPLAYING).
constexpr uint32_t WINMM_STILL_PLAYING = 33;
// How a close went, from WinMM's answer to it. Only a device still playing
// keeps its handle; any other failure, such as a removed device's driver
// gone or its handle no longer valid, leaves nothing to close again, and a
// handle kept for it would refuse every later open.
CloseResult CloseResultOf(uint32_t code);

// WinMM's devices in its numbering, as read at one moment.
struct DeviceList {
    int count;
    char names[MAX_DEVICES][DEVICE_NAME_SIZE];
};

// A device as the user chose it. Devices of the same name (two of one make)
// cannot be told apart by name: they are told apart by their order, which
// WinMM keeps among them, so `occurrence` says which of them it is, from 0,
// and `namesakes` how many of that name there were when it was chosen or
// last opened. An empty name chooses nothing.
struct DeviceChoice {
    char name[DEVICE_NAME_SIZE];
    int occurrence;
    int namesakes;
};

// The choice of the device at `position` of the list; position outside the
// list chooses nothing.
DeviceChoice ChoiceAt(const DeviceList& list, int position);
// The position of the chosen device in the list, or DEVICE_ABSENT.
int FindDevice(const DeviceList& list, const DeviceChoice& choice);
// The position of a device that was lost, or awaited, once it is back; or
// DEVICE_ABSENT while it cannot be told for sure. Of namesakes, the device
// is back only when as many of its name are there as when it was opened:
// before that, its namesake would be taken for it. A device plugged in
// elsewhere comes back under Windows' numbered name ("Microphone (2- USB
// Audio)" for "Microphone (USB Audio)", cut to 31 units like any name):
// when exactly one device is named so, that is it, and `renamed` is set.
int FindLostDevice(const DeviceList& list, const DeviceChoice& choice, bool& renamed);
// The same device apart from the number Windows puts in a name.
bool SameApartFromNumber(const char* one, const char* other);

// How a name given on the command line stands among the devices.
enum TypedNameMatch {
    TYPED_NAME_FOUND,     // `name` is the device's as WinMM names it
    TYPED_NAME_ABSENT,    // no device of that name, as WinMM would name it, is connected
    TYPED_NAME_AMBIGUOUS, // cut to WinMM's length, it names several devices
};
// A name as Sound settings shows it may be longer than WinMM's: it is taken
// as WinMM names it, its first 31 units, when that names one device (or, for
// a device not yet connected, its name to wait for). `name` gets the name to
// choose.
TypedNameMatch MatchTypedName(const DeviceList& list, const char* typed,
                              char (&name)[DEVICE_NAME_SIZE]);

// A refusal of a name longer than WinMM's that names no one device: it
// names the limit and the devices connected. Valid until the next call.
const char* FormatLongNameRefusal(const DeviceList& list, const char* typed, TypedNameMatch match);

// What Start says, below "Wave Error!", when the chosen device is absent: it
// names the device, or says that none is connected when nothing was chosen.
// Valid until the next call.
const char* FormatAbsentDevice(const DeviceChoice& choice);
