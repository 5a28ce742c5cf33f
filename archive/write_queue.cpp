/*
 * Keeps two rings, audio slots and labels, each held as a head plus a count that wraps by modulo,
 * and two running byte totals. `queued` grows in CommitSlot and `written` in ReleaseSlots, so
 * their difference is the audio still waiting. A label's `at` is a position in the queued stream,
 * and TakeDueLabel hands a label out only once `written` has reached that position.
 */
#include "write_queue.h"

#include "signal/signal.h"
#include "wav_header.h"

void ClearQueue(WriteQueue& queue) {
    queue = {};
}

int FreeSlot(const WriteQueue& queue) {
    if (queue.count == QUEUE_BLOCKS) {
        return -1;
    }
    return static_cast<int>((queue.head + queue.count) % QUEUE_BLOCKS);
}

void CommitSlot(WriteQueue& queue, uint32_t frames) {
    queue.frames[(queue.head + queue.count) % QUEUE_BLOCKS] = frames;
    queue.count++;
    queue.queued += uint64_t{frames} * FRAME_BYTES;
}

bool QueueLabel(WriteQueue& queue, const QueuedLabel& label) {
    if (queue.labelCount == QUEUE_LABELS) {
        queue.labelsLost++;
        return false;
    }
    QueuedLabel& slot = queue.labels[(queue.labelHead + queue.labelCount) % QUEUE_LABELS];
    slot = label;
    // Placed `back` bytes before the audio queued so far, and clamped to 0 when `back` is larger:
    // queued 4000 and back 1000 gives at 3000.
    slot.at = queue.queued > label.back ? queue.queued - label.back : 0;
    queue.labelCount++;
    return true;
}

uint32_t WaitingSlots(const WriteQueue& queue, uint32_t& first) {
    first = queue.head;
    return queue.count;
}

void ReleaseSlots(WriteQueue& queue, uint32_t slots) {
    for (uint32_t n = 0; n < slots && queue.count > 0; n++) {
        queue.written += uint64_t{queue.frames[queue.head]} * FRAME_BYTES;
        queue.head = (queue.head + 1) % QUEUE_BLOCKS;
        queue.count--;
    }
}

uint32_t DropWaiting(WriteQueue& queue) {
    const uint32_t labels = queue.labelCount;
    queue.head = (queue.head + queue.count) % QUEUE_BLOCKS;
    queue.count = 0;
    queue.labelHead = (queue.labelHead + queue.labelCount) % QUEUE_LABELS;
    queue.labelCount = 0;
    // Nothing counts as waiting any more, so WaitingMs gives 0 and labels queued later are placed
    // after the written audio.
    queue.queued = queue.written;
    return labels;
}

bool TakeDueLabel(WriteQueue& queue, QueuedLabel& label) {
    if (queue.labelCount == 0 || queue.labels[queue.labelHead].at > queue.written) {
        return false;
    }
    label = queue.labels[queue.labelHead];
    queue.labelHead = (queue.labelHead + 1) % QUEUE_LABELS;
    queue.labelCount--;
    return true;
}

uint32_t RecordedLength(const WriteQueue& queue, uint32_t written) {
    // The largest length up to UINT32_MAX whose bytes after the 44-byte header are whole frames.
    constexpr uint32_t LONGEST = UINT32_MAX - (UINT32_MAX - WAV_HEADER_SIZE) % FRAME_BYTES;
    const uint64_t length = written + (queue.queued - queue.written);
    return length > LONGEST ? LONGEST : static_cast<uint32_t>(length);
}

uint32_t WaitingMs(const WriteQueue& queue, uint32_t rate) {
    const uint64_t bytes = queue.queued - queue.written;
    // A rate of 0 gives 0 instead of dividing by zero.
    return rate == 0 ? 0 : static_cast<uint32_t>(bytes * 1000 / (uint64_t{rate} * FRAME_BYTES));
}
