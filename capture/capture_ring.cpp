/*
 * Keeps the tags of the buffers the device holds in a packed array, in the order they were queued.
 * NoteQueued appends a tag. TakeTag removes a tag only if the driver no longer holds it and it is
 * still in the order. TakeDrainedTag pops tags from the front after a reset.
 */
#include "capture_ring.h"

#include <cstring>

namespace {

// Where `tag` stands in the order, or -1.
int PlaceOf(const CaptureRing& ring, int tag) {
    for (int at = 0; at < ring.queuedCount; at++) {
        if (ring.queued[at] == tag) {
            return at;
        }
    }
    return -1;
}

void TakeOut(CaptureRing& ring, int at) {
    // Shifts the later tags down one so the order stays packed from index 0; with four queued and
    // at = 1, tags at 2 and 3 move to 1 and 2.
    memmove(&ring.queued[at], &ring.queued[at + 1],
            (ring.queuedCount - at - 1) * sizeof ring.queued[0]);
    ring.queuedCount--;
}

} // namespace

void EmptyRing(CaptureRing& ring) {
    ring.queuedCount = 0;
}

void NoteQueued(CaptureRing& ring, int tag) {
    // Tags are unique and within 1 to RING_SIZE, so queuedCount never exceeds RING_SIZE.
    if (tag >= 1 && tag <= RING_SIZE && PlaceOf(ring, tag) < 0) {
        ring.queued[ring.queuedCount++] = tag;
    }
}

TagCheck TakeTag(CaptureRing& ring, std::intptr_t tag, const bool (&atDevice)[RING_SIZE]) {
    if (tag < 1 || tag > RING_SIZE) {
        return TAG_OF_NO_BUFFER;
    }
    const int buffer = static_cast<int>(tag);
    if (atDevice[buffer - 1]) {
        return TAG_AT_DEVICE;
    }
    const int at = PlaceOf(ring, buffer);
    if (at < 0) {
        return TAG_NOT_QUEUED;
    }
    TakeOut(ring, at);
    return TAG_TAKEN;
}

bool TakeDrainedTag(CaptureRing& ring, const bool (&atDevice)[RING_SIZE], int& tag) {
    while (ring.queuedCount > 0) {
        const int next = ring.queued[0];
        TakeOut(ring, 0);
        // A tag still at the device is dropped from the order without being returned, and the loop
        // moves on to the next.
        if (!atDevice[next - 1]) {
            tag = next;
            return true;
        }
    }
    return false;
}
