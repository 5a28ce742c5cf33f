// The capture ring's order: which buffers the device has, in the order they
// were queued, for the device fills and hands them back in that order. Kept
// apart from the platform's calls, which tell it what the driver did, so
// that every order a device can hand buffers back in is tested natively.
// Portable: no platform header.
#pragma once

#include <cstdint>

// The buffers that cycle between the device and the window, tagged 1 to
// RING_SIZE.
constexpr int RING_SIZE = 4;

// The buffers the device has, or has handed back with their messages not
// yet handled, by tag, in the order they were queued.
struct CaptureRing {
    int queued[RING_SIZE];
    int queuedCount;
};

// How the tag of a buffer's message stands.
enum TagCheck {
    TAG_TAKEN,        // handed back: the buffer is the window's now, out of the order
    TAG_OF_NO_BUFFER, // it names none of the ring's buffers
    TAG_AT_DEVICE,    // the device still fills it: the message is not this buffer's own
    TAG_NOT_QUEUED,   // the device does not have it: taken already, or never given back
};

// Nothing queued: a device just opened, or let go.
void EmptyRing(CaptureRing& ring);
// The device took buffer `tag`, after those it has. A tag that names no
// buffer, or one the device has already, leaves the order as it was.
void NoteQueued(CaptureRing& ring, int tag);
// A message names buffer `tag`; `atDevice` holds the driver's word for each
// buffer, by tag - 1. Only TAG_TAKEN takes the buffer out of the order.
TagCheck TakeTag(CaptureRing& ring, std::intptr_t tag, const bool (&atDevice)[RING_SIZE]);
// After a reset, which hands every buffer back: the next buffer of the order,
// taken out of it, in `tag`; false when none is left. A buffer the reset left
// at the device is nothing to take, and leaves the order all the same.
bool TakeDrainedTag(CaptureRing& ring, const bool (&atDevice)[RING_SIZE], int& tag);
