/*
 * Drives the recording state machine through scripted steps and compares what it decides with what
 * each step expects. Play feeds each step's input to StartRecording, FlowRecording, or BeginStop
 * followed by EndRecording. CarryOut then acts out the resulting Decisions the way the window's
 * handlers would. Follow-up events (stored, drained, closed, opened, disk) go back through Flow,
 * with outcomes taken from the step's Input. Every action is appended as text to gDone. After each
 * step, that text and the formatted caption are checked against the step.
 */
#include "recording_runner.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>

namespace {

// Short words used in the notes; any kind not listed prints as "other".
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

// Log of one step's actions, joined by ", "; Play clears it before each step.
std::string gDone;

// Text is cut to 255 characters by vsnprintf; the first note of a step gets no leading separator.
void Note(const char* format, ...) {
    char text[256];
    va_list values;
    va_start(values, format);
    vsnprintf(text, sizeof text, format, values);
    va_end(values);
    gDone += (gDone.empty() ? "" : ", ") + std::string(text);
}

// Called twice per CarryOut, so labels ordered before the store are noted ahead of it and the rest
// after. The start is printed relative to now as a signed number: beganAt 1000 at now 1743 prints
// "from -743". Frames back join the same note without a comma.
void NoteLabels(const Decisions& decisions, bool afterStore, uint32_t now) {
    for (int n = 0; n < decisions.labelCount; n++) {
        const LabelOrder& label = decisions.labels[n];
        if (label.afterStore == afterStore) {
            Note("label %s %u ms from %d%s%s", KindName(label.kind), label.lostMs,
                 static_cast<int>(label.beganAt - now), label.backAs ? " as " : "",
                 label.backAs ? label.backAs : "");
            if (label.framesBack != 0) {
                gDone += " back " + std::to_string(label.framesBack);
            }
        }
    }
}

// Every field other than these three starts zeroed.
RecordingEvent EventAt(EventKind kind, uint32_t now, int tag) {
    RecordingEvent event = {};
    event.kind = kind;
    event.now = now;
    event.tag = tag;
    return event;
}

namespace {

// Declared ahead because CarryOut and Flow call each other.
void Flow(Recording& recording, RecordingEvent event, const Input& input);

// In the order the window's handlers carry decisions out.
void CarryOut(Recording& recording, const Decisions& decisions, const Input& input) {
    NoteLabels(decisions, false, input.at);
    if (decisions.storeFrames > 0) {
        Note("%s %u", decisions.dropFrames ? "drop" : "store", decisions.storeFrames);
        RecordingEvent stored = EventAt(EVENT_STORED, input.at);
        stored.frames = decisions.storeFrames;
        // Both channels get the step's single peak.
        stored.leftPeak = input.peak;
        stored.rightPeak = input.peak;
        Flow(recording, stored, input);
    }
    NoteLabels(decisions, true, input.at);
    if (decisions.flash) {
        Note("flash");
    }
    if (decisions.pauseArchive) {
        Note("pause");
    }
    if (decisions.closeDevice) {
        Note("close");
        RecordingEvent drained = EventAt(EVENT_BUFFER, input.at);
        drained.drained = true;
        for (size_t n = 0; n < input.drained.size(); n++) {
            // Tags cycle from 1 to BUFFER_COUNT; with a count of 4, the sixth drained buffer (n 5)
            // gets tag 2.
            drained.tag = static_cast<int>(n % BUFFER_COUNT) + 1;
            drained.bytes = input.drained[n];
            drained.queueFull = input.queueFull;
            Flow(recording, drained, input);
        }
        // Sent only after every drained buffer has flowed, as the device reports its buffers
        // before it closes.
        RecordingEvent closed = EventAt(EVENT_CLOSED, input.at);
        closed.close = input.close;
        if (input.close == CLOSE_REFUSED) {
            Note("refused");
        }
        Flow(recording, closed, input);
    }
    if (decisions.openDevice) {
        Note(input.open == OPEN_STARTED ? "open" : "open fails");
        RecordingEvent opened = EventAt(EVENT_OPENED, input.at);
        opened.open = input.open;
        opened.renamedTo = input.renamedTo;
        Flow(recording, opened, input);
    }
    if (decisions.checkSpace) {
        RecordingEvent space = EventAt(EVENT_DISK, input.at);
        space.known = true;
        space.freeBytes = input.freeBytes;
        space.waitingMs = input.waitingMs;
        Flow(recording, space, input);
    }
}

void Flow(Recording& recording, RecordingEvent event, const Input& input) {
    // Each event gets fresh decisions, so nested events never mix their orders with the caller's.
    Decisions decisions = {};
    FlowRecording(recording, event, decisions);
    CarryOut(recording, decisions, input);
}

} // namespace

void Play(const char* name, const std::vector<Step>& steps, SilenceRule rule) {
    // A fresh Recording per script, so scripts share no state; failures name steps from 1.
    Recording recording = {};
    for (size_t n = 0; n < steps.size(); n++) {
        const Input& input = steps[n].input;
        gDone.clear();
        Decisions decisions = {};
        RecordingEvent event = {};
        event.now = input.at;
        switch (input.kind) {
        case START:
        case AWAIT:
            // Fixed at 44100 Hz and the device name "USB Audio"; AWAIT differs from START only in
            // that flag.
            StartRecording(recording, 44100, false, input.kind == AWAIT, "USB Audio", rule,
                           input.at, decisions);
            CarryOut(recording, decisions, input);
            break;
        case BUFFER:
            event.kind = EVENT_BUFFER;
            event.tag = input.tag;
            event.bytes = input.bytes;
            event.postedAt = input.postedAt;
            event.queueFull = input.queueFull;
            FlowRecording(recording, event, decisions);
            if (decisions.requeue) {
                Note("requeue");
                RecordingEvent requeued = EventAt(EVENT_REQUEUED, input.at, input.tag);
                requeued.failed = input.requeueFails;
                requeued.ringWasDry = input.ringWasDry;
                // Fills the same decisions as the buffer event, so the store and any requeue
                // outcome are carried out together once.
                FlowRecording(recording, requeued, decisions);
            }
            CarryOut(recording, decisions, input);
            break;
        case TICK:
            event.kind = EVENT_TICK;
            FlowRecording(recording, event, decisions);
            CarryOut(recording, decisions, input);
            break;
        case STOP:
            // Stop runs in two phases; what BeginStop orders, such as closing the device, is
            // carried out before EndRecording, with decisions cleared between them.
            BeginStop(recording, decisions);
            CarryOut(recording, decisions, input);
            decisions = {};
            EndRecording(recording, input.at, decisions);
            CarryOut(recording, decisions, input);
            break;
        }
        EXPECT_EQ(gDone, steps[n].done) << name << ", step " << n + 1;
        EXPECT_STREQ(FormatCaption(recording.facts), steps[n].caption)
            << name << ", step " << n + 1;
    }
}

// A start followed by one block per BLOCK_MS with tags cycling 1 to 4; from 0, the fifth block
// comes at 5 × BLOCK_MS with tag 1.
std::vector<Step> Running(uint32_t from, int blocks) {
    std::vector<Step> steps = {{Start(from), "", "Harkwell"}};
    for (int n = 1; n <= blocks; n++) {
        const uint32_t at = from + n * BLOCK_MS;
        steps.push_back({Block((n - 1) % 4 + 1, at, at), "requeue, store 32768", "Harkwell"});
    }
    return steps;
}

// Takes the first list by value and returns it with the others appended.
std::vector<Step> Then(std::vector<Step> steps, const std::vector<Step>& more) {
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}
