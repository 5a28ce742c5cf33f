// What waits for the writer: audio in whole-block slots and the labels that
// follow it, in the order they were recorded, and where each stands in the
// recording's stream of audio. The window's thread fills it and the
// writer's empties it, each holding the writer's lock for the accounting
// only. Portable: no platform header.
#pragma once

#include "label_text.h"

#include <cstdint>

// Slots of a block each: 96 blocks hold 71 s at 44100 Hz (a minute's stall
// with a margin), 6.5 minutes at 8000 Hz, in 12 MiB.
constexpr uint32_t QUEUE_BLOCKS = 96;
// Labels come a few a minute at the most; while the disk is away they wait
// with their audio, a device that comes and goes bringing two every few
// seconds. One that finds no room is counted, and told in the timeline.
constexpr uint32_t QUEUE_LABELS = 256;
// A device's name in a label, as long as any WinMM gives.
constexpr uint32_t QUEUED_NAME_SIZE = 96;

struct QueuedLabel {
    LabelKind kind;
    uint32_t lostMs;
    uint32_t atTick; // when its moment was, on GetTickCount's clock
    uint64_t at;     // where it stands in the recording's audio, in bytes
    char backAs[QUEUED_NAME_SIZE];
    uint64_t back; // bytes before the audio queued so far that it stands at
    // A mark of the clocks tells its own time, taken when it was queued.
    bool clockMark;
    LocalTime when;
    ClockFacts clock;
};

struct WriteQueue {
    // Frames in each slot; slot n's audio is the writer's own array's n.
    uint32_t frames[QUEUE_BLOCKS];
    uint32_t head;  // the oldest slot
    uint32_t count; // slots waiting
    QueuedLabel labels[QUEUE_LABELS];
    uint32_t labelHead;
    uint32_t labelCount;
    // Labels that found the queue full.
    uint32_t labelsLost;
    // Bytes of audio handed to the writer since the recording began, and
    // bytes it has written and claimed.
    uint64_t queued;
    uint64_t written;
};

void ClearQueue(WriteQueue& queue);
// The slot the next audio goes into, or -1 while the queue is full.
int FreeSlot(const WriteQueue& queue);
// The audio is in the slot FreeSlot gave: it waits for the writer.
void CommitSlot(WriteQueue& queue, uint32_t frames);
// A label at the audio queued so far, or `back` bytes before it; false, and
// counted in `labelsLost`, if no room is left for it.
bool QueueLabel(WriteQueue& queue, const QueuedLabel& label);
// For the writer: the slots waiting, from `first` on (they wrap).
uint32_t WaitingSlots(const WriteQueue& queue, uint32_t& first);
// The writer has written and claimed `slots` slots.
void ReleaseSlots(WriteQueue& queue, uint32_t slots);
// Everything waiting is given up, never written: the labels dropped are
// counted in the result.
uint32_t DropWaiting(WriteQueue& queue);
// The oldest label whose audio is written and claimed, taken from the queue.
bool TakeDueLabel(WriteQueue& queue, QueuedLabel& label);
// Milliseconds of audio waiting at `rate`.
uint32_t WaitingMs(const WriteQueue& queue, uint32_t rate);
// The archive's length as recorded: `written` bytes on the disk and what
// waits. Audio beyond the 4 GB seam goes into the next file: until it is
// written there, the length stands at the last whole frame a file holds.
uint32_t RecordedLength(const WriteQueue& queue, uint32_t written);
