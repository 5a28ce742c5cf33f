// The writer's queue: its slots, the labels that follow the audio, and what
// the window is told waits.
#include "archive/write_queue.h"

#include "signal/signal.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t BLOCK_BYTES = FRAMES_PER_BLOCK * FRAME_BYTES;

QueuedLabel LabelOf(LabelKind kind) {
    QueuedLabel label = {};
    label.kind = kind;
    return label;
}

// Slots are taken in order and wrap; a full queue has no slot; the writer
// takes every slot waiting as one batch and gives them back.
TEST(WriteQueue, SlotsWrapAndAFullQueueTakesNoMore) {
    WriteQueue queue;
    ClearQueue(queue);
    for (uint32_t n = 0; n < QUEUE_BLOCKS; n++) {
        ASSERT_EQ(FreeSlot(queue), static_cast<int>(n));
        CommitSlot(queue, FRAMES_PER_BLOCK);
    }
    EXPECT_EQ(FreeSlot(queue), -1);
    // 96 blocks of 32768 frames at 44100 Hz: 71.3 s, more than a minute.
    EXPECT_EQ(WaitingMs(queue, 44100), 71331u);
    uint32_t first = 99;
    EXPECT_EQ(WaitingSlots(queue, first), QUEUE_BLOCKS);
    EXPECT_EQ(first, 0u);
    ReleaseSlots(queue, 3);
    EXPECT_EQ(FreeSlot(queue), 0);
    CommitSlot(queue, 1000);
    EXPECT_EQ(WaitingSlots(queue, first), QUEUE_BLOCKS - 2);
    EXPECT_EQ(first, 3u);
    EXPECT_EQ(queue.queued, uint64_t{QUEUE_BLOCKS} * BLOCK_BYTES + 4000);
    EXPECT_EQ(queue.written, 3 * uint64_t{BLOCK_BYTES});
    ReleaseSlots(queue, QUEUE_BLOCKS - 2);
    EXPECT_EQ(queue.written, queue.queued);
    EXPECT_EQ(WaitingMs(queue, 8000), 0u);
}

// The length shown while audio waits is what is on the disk and what waits;
// past the 4 GB seam, where what waits goes into the next file, it stands at
// the last whole frame a file holds, and never wraps round to a small one.
TEST(WriteQueue, RecordedLengthStopsAtTheSeam) {
    WriteQueue queue;
    ClearQueue(queue);
    CommitSlot(queue, FRAMES_PER_BLOCK);
    CommitSlot(queue, FRAMES_PER_BLOCK);
    EXPECT_EQ(RecordedLength(queue, 44), 44 + 2 * BLOCK_BYTES);
    EXPECT_EQ(RecordedLength(queue, 4294836220u), 4294967292u);
    ReleaseSlots(queue, 2);
    EXPECT_EQ(RecordedLength(queue, 4294967292u), 4294967292u);
}

// A label stands after the audio queued before it, and is due once that
// audio is written and claimed: never before, so that a timeline never
// tells of audio the archive does not hold.
TEST(WriteQueue, LabelsFollowTheirAudio) {
    WriteQueue queue;
    ClearQueue(queue);
    QueuedLabel label;
    ASSERT_TRUE(QueueLabel(queue, LabelOf(LABEL_STALL))); // before any audio
    CommitSlot(queue, FRAMES_PER_BLOCK);
    CommitSlot(queue, FRAMES_PER_BLOCK);
    ASSERT_TRUE(QueueLabel(queue, LabelOf(LABEL_GAP)));
    CommitSlot(queue, 500);
    ASSERT_TRUE(QueueLabel(queue, LabelOf(LABEL_LOST_DEVICE)));

    ASSERT_TRUE(TakeDueLabel(queue, label));
    EXPECT_EQ(label.kind, LABEL_STALL);
    EXPECT_EQ(label.at, 0u);
    EXPECT_FALSE(TakeDueLabel(queue, label));
    ReleaseSlots(queue, 1);
    EXPECT_FALSE(TakeDueLabel(queue, label));
    ReleaseSlots(queue, 1);
    ASSERT_TRUE(TakeDueLabel(queue, label));
    EXPECT_EQ(label.kind, LABEL_GAP);
    EXPECT_EQ(label.at, 2 * uint64_t{BLOCK_BYTES});
    EXPECT_FALSE(TakeDueLabel(queue, label));
    ReleaseSlots(queue, 1);
    ASSERT_TRUE(TakeDueLabel(queue, label));
    EXPECT_EQ(label.at, 2 * uint64_t{BLOCK_BYTES} + 2000);

    // A label may stand back in the audio, where what it tells began: due at
    // once when that audio is written, and never before the recording's start.
    CommitSlot(queue, FRAMES_PER_BLOCK);
    QueuedLabel back = LabelOf(LABEL_SILENCE);
    back.back = 3 * uint64_t{BLOCK_BYTES};
    ASSERT_TRUE(QueueLabel(queue, back));
    ASSERT_TRUE(TakeDueLabel(queue, label));
    EXPECT_EQ(label.at, 2000u);
    back.back = uint64_t{1} << 40;
    ASSERT_TRUE(QueueLabel(queue, back));
    ASSERT_TRUE(TakeDueLabel(queue, label));
    EXPECT_EQ(label.at, 0u);

    // A queue of labels that is full refuses the next, keeps the rest, and
    // counts what it refused, so that the timeline tells of it.
    for (uint32_t n = 0; n < QUEUE_LABELS; n++) {
        ASSERT_TRUE(QueueLabel(queue, LabelOf(LABEL_GAP)));
    }
    EXPECT_EQ(queue.labelsLost, 0u);
    EXPECT_FALSE(QueueLabel(queue, LabelOf(LABEL_STALL)));
    EXPECT_FALSE(QueueLabel(queue, LabelOf(LABEL_SOUND)));
    EXPECT_EQ(queue.labelsLost, 2u);
    EXPECT_EQ(queue.labelCount, QUEUE_LABELS);
}

} // namespace
