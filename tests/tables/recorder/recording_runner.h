// The runner of the recording's tests: sequences of the events a Windows
// device, the clock and the window's commands bring, each with what Harkwell
// then does and what its caption says. The recording's own carry-out runs
// them; the runner stands in for the platform it calls, answering as the
// input says and noting each call.
#pragma once

#include "recorder/recording.h"

#include <string>
#include <vector>

// A full block's bytes.
constexpr uint32_t FULL = sizeof(StereoBlock);
// One block period and the loss period at 44100 Hz, in milliseconds.
constexpr uint32_t BLOCK_MS = 743;
constexpr uint32_t LOSS_MS = RING_SIZE * BLOCK_MS + LOSS_MARGIN_MS;

enum InputKind { START, AWAIT, BUFFER, TICK, STOP };

// One event, and how the platform answers what it brings.
struct Input {
    InputKind kind;
    uint32_t at;
    int tag = 0;
    uint32_t bytes = FULL;
    uint32_t postedAt = 0;
    bool requeueFails = false;
    bool ringWasDry = false;
    std::vector<uint32_t> drained = {}; // what a reset hands back, in order
    CloseResult close = CLOSE_DONE;
    OpenResult open = OPEN_STARTED;
    const char* renamedTo = nullptr;
    uint64_t freeBytes = uint64_t{1} << 40;
    bool queueFull = false; // the writer's queue has no room
    uint32_t waitingMs = 0; // audio waiting for the disk
    // The disk fails the writer, out of reach or full, for `outageMs`.
    bool archiveOut = false;
    bool archiveFull = false;
    uint32_t outageMs = 0;
    int32_t peak = 10000; // both channels' in what it brings, once conditioned: heard
};

inline Input Start(uint32_t at) {
    return {START, at};
}
inline Input Await(uint32_t at) {
    return {AWAIT, at};
}
// A buffer back, posted when it filled.
inline Input Block(int tag, uint32_t at, uint32_t postedAt, uint32_t bytes = FULL) {
    Input input = {BUFFER, at, tag, bytes, postedAt};
    return input;
}
inline Input Empty(int tag, uint32_t at) {
    return Block(tag, at, at, 0);
}
// A block of digital silence, as the conditioner leaves it.
inline Input Quiet(int tag, uint32_t at, uint32_t postedAt) {
    Input input = Block(tag, at, postedAt);
    input.peak = 1;
    return input;
}
inline Input Tick(uint32_t at) {
    return {TICK, at};
}
inline Input Stop(uint32_t at) {
    return {STOP, at};
}
template <typename Change>
Input With(Input input, Change change) {
    change(input);
    return input;
}

struct Step {
    Input input;
    const char* done;    // what the handlers did, in order
    const char* caption; // the caption after it
};

// What the handlers did, as the runner notes it.
extern std::string gDone;
void Note(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The labels of the decisions that come before the store, or after it.
void NoteLabels(const Decisions& decisions, bool afterStore, uint32_t now);
RecordingEvent EventAt(EventKind kind, uint32_t now, int tag = 0);

// The alarm as a run with nothing set has it: -60 dBFS for 60 s.
constexpr SilenceRule DEFAULT_RULE = {-600, 60};

// Runs the steps on a fresh recording at 44100 Hz, checking each.
void Play(const char* name, const std::vector<Step>& steps, SilenceRule rule = DEFAULT_RULE);
// Blocks as a healthy device brings them: one a block period, each stored,
// its buffer given back, and the disk asked.
std::vector<Step> Running(uint32_t from, int blocks);
std::vector<Step> Then(std::vector<Step> steps, const std::vector<Step>& more);
