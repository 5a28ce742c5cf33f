#include "recording_runner.h"

#include "capture/capture_ring.h"
#include "recorder/carry_out.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>

namespace {

const char* KindName(LabelKind kind) {
    switch (kind) {
    case LABEL_GAP:
        return "gap";
    case LABEL_STALL:
        return "stall";
    case LABEL_LOST_DEVICE:
        return "lost";
    case LABEL_SILENCE:
        return "silence";
    case LABEL_SOUND:
        return "sound";
    default:
        return "other";
    }
}

} // namespace

std::string gDone;

void Note(const char* format, ...) {
    char text[256];
    va_list values;
    va_start(values, format);
    vsnprintf(text, sizeof text, format, values);
    va_end(values);
    gDone += (gDone.empty() ? "" : ", ") + std::string(text);
}

namespace {

void NoteLabel(const LabelOrder& label, uint32_t now) {
    Note("label %s %u ms from %d%s%s", KindName(label.kind), label.lostMs,
         static_cast<int>(label.beganAt - now), label.backAs ? " as " : "",
         label.backAs ? label.backAs : "");
    if (label.framesBack != 0) {
        gDone += " back " + std::to_string(label.framesBack);
    }
}

// The event being played, which the platform functions below answer.
const Input* gInput;
// The device's buffers in capture's own order, kept as the program keeps it.
CaptureRing gRing;
// The driver's word for each buffer: only a reset leaves any at the device.
bool gAtDevice[RING_SIZE];
// The buffers a reset has handed back so far.
size_t gHandedBack;

// A device opened, with every buffer queued in turn, or none open.
void StartRing(bool opened) {
    EmptyRing(gRing);
    for (int tag = 1; tag <= RING_SIZE; tag++) {
        gAtDevice[tag - 1] = false;
        if (opened) {
            NoteQueued(gRing, tag);
        }
    }
}

} // namespace

void NoteLabels(const Decisions& decisions, bool afterStore, uint32_t now) {
    for (int n = 0; n < decisions.labelCount; n++) {
        if (decisions.labels[n].afterStore == afterStore) {
            NoteLabel(decisions.labels[n], now);
        }
    }
}

RecordingEvent EventAt(EventKind kind, uint32_t now, int tag) {
    RecordingEvent event = {};
    event.kind = kind;
    event.now = now;
    event.tag = tag;
    return event;
}

// The platform as the carry-out meets it: each call answered as the input
// says, and noted.
uint32_t ReadClock() {
    return gInput->at;
}

bool GiveBufferBack(int tag, bool& ringWasDry) {
    Note("requeue");
    ringWasDry = gInput->ringWasDry;
    if (gInput->requeueFails) {
        return false;
    }
    NoteQueued(gRing, tag);
    return true;
}

bool WriterQueueFull() {
    return gInput->queueFull;
}

StereoStats StoreAudio(uint32_t frames, bool drop) {
    Note("%s %u", drop ? "drop" : "store", frames);
    return {{gInput->peak, 0}, {gInput->peak, 0}};
}

void QueueLabelOrder(const LabelOrder& order) {
    NoteLabel(order, gInput->at);
}

void FlashForAttention() {
    Note("flash");
}

void QueueArchivePause() {
    Note("pause");
}

// The reset hands back as many buffers as the input has bytes for, the
// first of the ring's order; the rest it leaves at the device.
void ResetDevice() {
    Note("close");
    gHandedBack = 0;
    for (int at = 0; at < gRing.queuedCount; at++) {
        gAtDevice[gRing.queued[at] - 1] = static_cast<size_t>(at) >= gInput->drained.size();
    }
}

bool TakeHandedBack(int& tag, uint32_t& bytes) {
    if (!TakeDrainedTag(gRing, gAtDevice, tag)) {
        return false;
    }
    bytes = gInput->drained[gHandedBack++];
    return true;
}

CloseResult CloseDevice() {
    if (gInput->close == CLOSE_REFUSED) {
        Note("refused");
        return CLOSE_REFUSED;
    }
    EmptyRing(gRing);
    return gInput->close;
}

OpenResult OpenDevice(const char*& renamedTo) {
    Note(gInput->open == OPEN_STARTED ? "open" : "open fails");
    if (gInput->open == OPEN_STARTED) {
        StartRing(true);
    }
    renamedTo = gInput->renamedTo;
    return gInput->open;
}

DiskNews AskDisk() {
    return {true,
            gInput->freeBytes,
            gInput->waitingMs,
            gInput->archiveOut,
            gInput->archiveFull,
            gInput->outageMs,
            0};
}

// The PC's clocks at the input's moment, far from a whole hour: the
// recordings here are too short for a mark.
WallReading ReadWallClock() {
    return {int64_t{1797225000000} + gInput->at, gInput->at, 60};
}

void QueueClockMark(const ClockMark&) {
    Note("clock mark");
}

void Play(const char* name, const std::vector<Step>& steps, SilenceRule rule) {
    Recording recording = {};
    for (size_t n = 0; n < steps.size(); n++) {
        const Input& input = steps[n].input;
        gInput = &input;
        gDone.clear();
        switch (input.kind) {
        case START:
        case AWAIT:
            // A start opens the device before the recording begins; an
            // awaited one has none open.
            StartRing(input.kind == START);
            BeginRecording(recording, 44100, false, input.kind == AWAIT, "USB Audio", rule);
            break;
        case BUFFER:
            // A message the ring refuses is played all the same: the
            // recording's own checks of what it is told are under test too.
            TakeTag(gRing, input.tag, gAtDevice);
            TakeBlock(recording, input.tag, input.bytes, input.postedAt);
            break;
        case TICK:
            WatchRecording(recording);
            break;
        case STOP:
            EndTheRecording(recording);
            break;
        }
        // The window keeps its watch going for a device still to be closed.
        if (DeviceStillHeld(recording)) {
            Note("device held");
        }
        EXPECT_EQ(gDone, steps[n].done) << name << ", step " << n + 1;
        EXPECT_STREQ(FormatCaption(recording.facts), steps[n].caption)
            << name << ", step " << n + 1;
    }
}

std::vector<Step> Running(uint32_t from, int blocks) {
    std::vector<Step> steps = {{Start(from), "", "Harkwell"}};
    for (int n = 1; n <= blocks; n++) {
        const uint32_t at = from + n * BLOCK_MS;
        steps.push_back(
            {Block((n - 1) % RING_SIZE + 1, at, at), "requeue, store 32768", "Harkwell"});
    }
    return steps;
}

std::vector<Step> Then(std::vector<Step> steps, const std::vector<Step>& more) {
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}
