// The capture ring's order: which buffer a message may take, and the order
// a reset hands the device's buffers back in, whatever order the window took
// and gave them back in.
#include "capture/capture_ring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace {

constexpr bool NONE_AT_DEVICE[RING_SIZE] = {};

// The ring of a device just opened: every buffer queued in turn.
CaptureRing Opened() {
    CaptureRing ring = {};
    for (int tag = 1; tag <= RING_SIZE; tag++) {
        NoteQueued(ring, tag);
    }
    return ring;
}

// The window's moves: "t2" takes buffer 2's message, "q2" queues buffer 2
// again; each take must be allowed.
void Move(CaptureRing& ring, const char* moves) {
    std::istringstream words(moves);
    char move = 0;
    int tag = 0;
    while (words >> move >> tag) {
        if (move == 't') {
            EXPECT_EQ(TakeTag(ring, tag, NONE_AT_DEVICE), TAG_TAKEN) << moves;
        } else {
            NoteQueued(ring, tag);
        }
    }
}

// The tags a reset hands back, in order, as "4 1 3".
std::string Drain(CaptureRing& ring, const bool (&atDevice)[RING_SIZE] = NONE_AT_DEVICE) {
    std::ostringstream order;
    int tag = 0;
    for (const char* space = ""; TakeDrainedTag(ring, atDevice, tag); space = " ") {
        order << space << tag;
    }
    return order.str();
}

// The reset hands back what the device has, in the order it was queued: from
// the buffer after the last taken in the normal cycle, and otherwise as the
// window gave the buffers back. One the device refused is not its own.
TEST(CaptureRing, ResetHandsBackInTheOrderQueued) {
    struct {
        const char* what;
        const char* moves;
        int leftAtDevice; // a buffer the reset did not hand back, or 0
        const char* drained;
    } cases[] = {
        {"just opened", "", 0, "1 2 3 4"},
        {"the normal cycle", "t1 q1 t2 q2 t3 q3", 0, "4 1 2 3"},
        {"a requeue refused", "t1 q1 t2 t3 q3", 0, "4 1 3"},
        {"given back out of turn", "t1 t2 q2 q1", 0, "3 4 2 1"},
        {"taken out of turn", "t3 q3 t1", 0, "2 4 3"},
        {"one queued twice", "t1 q1 q1", 0, "2 3 4 1"},
        {"every message taken", "t1 t2 t3 t4", 0, ""},
        {"one left at the device", "t1 q1", 4, "2 3 1"},
        {"a tag of no buffer queued", "q0 q5", 0, "1 2 3 4"},
    };
    for (const auto& c : cases) {
        CaptureRing ring = Opened();
        Move(ring, c.moves);
        bool atDevice[RING_SIZE] = {};
        if (c.leftAtDevice != 0) {
            atDevice[c.leftAtDevice - 1] = true;
        }
        EXPECT_EQ(Drain(ring, atDevice), c.drained) << c.what;
        // Drained, the ring has nothing left to hand back.
        EXPECT_EQ(Drain(ring), "") << c.what;
    }
}

// A message that names no buffer, one the device still fills, or one whose
// buffer the window already took is refused, and the order stays as it was.
TEST(CaptureRing, TagsNotHandedBackAreRefused) {
    struct {
        const char* what;
        const char* moves;
        std::intptr_t tag;
        int atDevice; // the buffer the driver still has, or 0
        TagCheck check;
        const char* drained;
    } cases[] = {
        {"no tag", "", 0, 0, TAG_OF_NO_BUFFER, "1 2 3 4"},
        {"past the ring", "", RING_SIZE + 1, 0, TAG_OF_NO_BUFFER, "1 2 3 4"},
        {"negative", "", -1, 0, TAG_OF_NO_BUFFER, "1 2 3 4"},
        {"the widest", "", INTPTR_MAX, 0, TAG_OF_NO_BUFFER, "1 2 3 4"},
        {"a second message", "t2", 2, 0, TAG_NOT_QUEUED, "1 3 4"},
        {"a requeue refused", "t1 t2 q2", 1, 0, TAG_NOT_QUEUED, "3 4 2"},
        {"still being filled", "", 3, 3, TAG_AT_DEVICE, "1 2 3 4"},
        {"handed back", "t1 q1", 2, 0, TAG_TAKEN, "3 4 1"},
    };
    for (const auto& c : cases) {
        CaptureRing ring = Opened();
        Move(ring, c.moves);
        bool atDevice[RING_SIZE] = {};
        if (c.atDevice != 0) {
            atDevice[c.atDevice - 1] = true;
        }
        EXPECT_EQ(TakeTag(ring, c.tag, atDevice), c.check) << c.what;
        EXPECT_EQ(Drain(ring), c.drained) << c.what;
    }
}

// A device closed has nothing queued, and one opened again queues every
// buffer afresh, whatever the one before left.
TEST(CaptureRing, CloseAndReopenStartAfresh) {
    CaptureRing ring = Opened();
    Move(ring, "t1 q1 t2 t3");
    EmptyRing(ring);
    EXPECT_EQ(TakeTag(ring, 4, NONE_AT_DEVICE), TAG_NOT_QUEUED);
    EXPECT_EQ(Drain(ring), "");
    Move(ring, "q1 q2 q3 q4");
    Move(ring, "t1");
    EXPECT_EQ(Drain(ring), "2 3 4");
}

} // namespace
