// The recording's decisions, as sequences of the events a Windows device,
// the clock and the window's commands bring, each with what Harkwell then
// does and what its caption says. The runner answers the decisions as the
// platform would, and as the window's handlers carry them out.
#include "recorder/recording.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint32_t FULL = sizeof(StereoBlock);
// One block period and the loss period at 44100 Hz, in milliseconds.
constexpr uint32_t BLOCK_MS = 743;
constexpr uint32_t LOSS_MS = 4 * BLOCK_MS + LOSS_MARGIN_MS;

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
};

Input Start(uint32_t at) {
    return {START, at};
}
Input Await(uint32_t at) {
    return {AWAIT, at};
}
// A buffer back, posted when it filled.
Input Block(int tag, uint32_t at, uint32_t postedAt, uint32_t bytes = FULL) {
    Input input = {BUFFER, at, tag, bytes, postedAt};
    return input;
}
Input Empty(int tag, uint32_t at) {
    return Block(tag, at, at, 0);
}
Input Tick(uint32_t at) {
    return {TICK, at};
}
Input Stop(uint32_t at) {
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

std::string gDone;

void Note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Note(const char* format, ...) {
    char text[256];
    va_list values;
    va_start(values, format);
    vsnprintf(text, sizeof text, format, values);
    va_end(values);
    gDone += (gDone.empty() ? "" : ", ") + std::string(text);
}

const char* KindName(LabelKind kind) {
    switch (kind) {
    case LABEL_GAP:
        return "gap";
    case LABEL_STALL:
        return "stall";
    case LABEL_LOST_DEVICE:
        return "lost";
    default:
        return "other";
    }
}

void NoteLabels(const Decisions& decisions, bool afterStore, uint32_t now) {
    for (int n = 0; n < decisions.labelCount; n++) {
        const LabelOrder& label = decisions.labels[n];
        if (label.afterStore == afterStore) {
            Note("label %s %u ms from %d%s%s", KindName(label.kind), label.lostMs,
                 static_cast<int>(label.beganAt - now), label.backAs ? " as " : "",
                 label.backAs ? label.backAs : "");
        }
    }
}

void Flow(Recording& recording, RecordingEvent event, const Input& input);

RecordingEvent EventAt(EventKind kind, uint32_t now, int tag = 0) {
    RecordingEvent event = {};
    event.kind = kind;
    event.now = now;
    event.tag = tag;
    return event;
}

// In the order the window's handlers carry decisions out.
void CarryOut(Recording& recording, const Decisions& decisions, const Input& input) {
    NoteLabels(decisions, false, input.at);
    if (decisions.storeFrames > 0) {
        Note("%s %u", decisions.dropFrames ? "drop" : "store", decisions.storeFrames);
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
            drained.tag = static_cast<int>(n % BUFFER_COUNT) + 1;
            drained.bytes = input.drained[n];
            drained.queueFull = input.queueFull;
            Flow(recording, drained, input);
        }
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
    Decisions decisions = {};
    FlowRecording(recording, event, decisions);
    CarryOut(recording, decisions, input);
}

// Runs the steps on a fresh recording at 44100 Hz, checking each.
void Play(const char* name, const std::vector<Step>& steps) {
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
            StartRecording(recording, 44100, false, input.kind == AWAIT, "USB Audio", input.at,
                           decisions);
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

// Blocks as a healthy device brings them: one a block period, each stored,
// its buffer given back, and the disk asked.
std::vector<Step> Running(uint32_t from, int blocks) {
    std::vector<Step> steps = {{Start(from), "", "Harkwell"}};
    for (int n = 1; n <= blocks; n++) {
        const uint32_t at = from + n * BLOCK_MS;
        steps.push_back({Block((n - 1) % 4 + 1, at, at), "requeue, store 32768", "Harkwell"});
    }
    return steps;
}

std::vector<Step> Then(std::vector<Step> steps, const std::vector<Step>& more) {
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// Wine's way: the buffers simply stop coming back. The stall is raised after
// three block periods, the loss after the whole ring and three seconds more;
// the device is closed with what it holds and tried every two seconds until
// it opens, and the loss is counted and labelled, once, when it delivers.
TEST(Recording, BuffersStopComingBack) {
    Play("buffers stop",
         Then(Running(0, 2),
              {
                  {Tick(1486 + 2000), "", "Harkwell"},
                  {Tick(1486 + 2229), "flash", "Harkwell - no audio for 2 s"},
                  {Tick(1486 + 4000), "", "Harkwell - no audio for 4 s"},
                  {With(Tick(1486 + LOSS_MS),
                        [](Input& i) {
                            i.open = OPEN_ABSENT;
                            i.drained = {0, 0};
                        }),
                   "flash, pause, close, open fails", "Harkwell - input lost for 5 s"},
                  {With(Tick(1486 + LOSS_MS + 1999), [](Input& i) { i.open = OPEN_ABSENT; }), "",
                   "Harkwell - input lost for 7 s"},
                  {With(Tick(1486 + LOSS_MS + 2000), [](Input& i) { i.open = OPEN_ABSENT; }),
                   "open fails", "Harkwell - input lost for 7 s"},
                  {Tick(1486 + LOSS_MS + 4000), "open", "Harkwell - input lost for 9 s"},
                  {Block(1, 1486 + LOSS_MS + 4800, 1486 + LOSS_MS + 4700),
                   "requeue, label lost 9972 ms from -10772, store 32768",
                   "Harkwell - 1 gap, 10.0 s lost"},
                  {Stop(20000), "close", "Harkwell - 1 gap, 10.0 s lost"},
              }));
}

// A driver that hands every buffer back empty once its device is gone, and
// takes them back without complaint: none is given back, so each comes once;
// the device is lost as soon as it has none, with no gap, label or disk
// check for an empty buffer.
TEST(Recording, EmptyBufferStormEndsInALostDevice) {
    Play("empty storm",
         Then(Running(0, 2),
              {
                  {Empty(3, 1500), "", "Harkwell"},
                  {Empty(4, 1501), "", "Harkwell"},
                  {Empty(1, 1502), "", "Harkwell"},
                  {Empty(2, 1503), "flash, pause", "Harkwell - input lost for 0 s"},
                  {With(Tick(1600), [](Input& i) { i.open = OPEN_ABSENT; }), "close, open fails",
                   "Harkwell - input lost for 0 s"},
                  {Tick(3600), "open", "Harkwell - input lost for 2 s"},
                  // Back, but handing buffers back empty again: closed and tried again.
                  {Empty(1, 3700), "", "Harkwell - input lost for 2 s"},
                  {Empty(2, 3701), "", "Harkwell - input lost for 2 s"},
                  {Empty(3, 3702), "", "Harkwell - input lost for 2 s"},
                  {Empty(4, 3703), "", "Harkwell - input lost for 2 s"},
                  {Tick(5702), "", "Harkwell - input lost for 4 s"},
                  {Tick(5703), "close, open", "Harkwell - input lost for 4 s"},
                  {Block(1, 6500, 6490), "requeue, label lost 4217 ms from -5014, store 32768",
                   "Harkwell - 1 gap, 4.2 s lost"},
              }));
}

// A window held up for eight seconds: the device filled the ring and went
// on, so the audio in between is lost, as one gap, measured once the block
// that last filled before it is handled; its messages come before any tick,
// so the device is not taken as lost.
TEST(Recording, HeldUpWindowIsAGapNotALostDevice) {
    Play("held up",
         Then(Running(0, 1),
              {
                  {With(Block(2, 9000, 1486), [](Input& i) { i.ringWasDry = true; }),
                   "requeue, store 32768", "Harkwell - 1 gap, 0.0 s lost"},
                  {Block(3, 9001, 2229), "requeue, store 32768", "Harkwell - 1 gap, 0.0 s lost"},
                  {Block(4, 9002, 2972), "requeue, store 32768", "Harkwell - 1 gap, 0.0 s lost"},
                  {Block(1, 9003, 3715), "requeue, store 32768, label gap 5285 ms from -5288",
                   "Harkwell - 1 gap, 5.3 s lost"},
                  {Block(2, 9743, 9743), "requeue, store 32768", "Harkwell - 1 gap, 5.3 s lost"},
                  {Tick(9800), "", "Harkwell - 1 gap, 5.3 s lost"},
              }));
}

// A slow device gives a block back just within the loss period: the stall is
// raised and labelled, the device never given up.
TEST(Recording, SlowDeviceIsAStallNotALoss) {
    Play("slow", Then(Running(0, 1),
                      {
                          {Tick(743 + 2300), "flash", "Harkwell - no audio for 2 s"},
                          {Tick(743 + LOSS_MS - 1), "", "Harkwell - no audio for 5 s"},
                          {Block(2, 743 + LOSS_MS - 1, 743 + LOSS_MS - 2),
                           "requeue, label stall 5971 ms from -5971, store 32768", "Harkwell"},
                      }));
}

// A requeue the device refuses loses it at once; a late block of the device
// being given up is kept, and moves the loss's start to when it filled.
TEST(Recording, RefusedRequeueLosesTheDevice) {
    Play("refused requeue",
         Then(Running(0, 1),
              {
                  {With(Block(2, 1486, 1486), [](Input& i) { i.requeueFails = true; }),
                   "requeue, store 32768, flash, pause", "Harkwell - input lost for 0 s"},
                  {Block(3, 1500, 1490), "store 32768", "Harkwell - input lost for 0 s"},
                  {With(Tick(1600),
                        [](Input& i) {
                            i.drained = {FULL, 4000, 0};
                        }),
                   "close, store 32768, store 1000, open", "Harkwell - input lost for 0 s"},
                  {Block(1, 2500, 2400), "requeue, label lost 110 ms from -1010, store 32768",
                   "Harkwell - 1 gap, 0.1 s lost"},
              }));
}

// A close the driver refuses keeps its handle: nothing is opened over its
// buffers until a later close goes through.
TEST(Recording, RefusedCloseIsTriedAgainBeforeAnyOpen) {
    Play("refused close",
         Then(Running(0, 1),
              {
                  {With(Tick(743 + LOSS_MS), [](Input& i) { i.close = CLOSE_REFUSED; }),
                   "flash, pause, close, refused", "Harkwell - input lost for 5 s"},
                  {Tick(743 + LOSS_MS + 1999), "", "Harkwell - input lost for 7 s"},
                  {With(Tick(743 + LOSS_MS + 2000), [](Input& i) { i.close = CLOSE_REFUSED; }),
                   "close, refused", "Harkwell - input lost for 7 s"},
                  {Tick(743 + LOSS_MS + 4000), "close, open", "Harkwell - input lost for 9 s"},
              }));
}

// Stop, Close and log-off store what the reset hands back: whole blocks whose
// messages were waiting, then the whole frames of the part filled, in order.
TEST(Recording, StopStoresWhatTheDeviceHolds) {
    Play("stop", Then(Running(0, 1), {
                                         {With(Stop(1000),
                                               [](Input& i) {
                                                   i.drained = {FULL, 12000, 0, 0};
                                               }),
                                          "close, store 32768, store 3000", "Harkwell"},
                                         // Nothing comes after it.
                                         {Block(2, 1100, 1000), "", "Harkwell"},
                                         {Tick(9000), "", "Harkwell"},
                                     }));
    // During a loss: the loss up to Stop is counted and labelled, after what
    // the device still held.
    Play("stop while lost",
         Then(Running(0, 1),
              {
                  {With(Tick(743 + LOSS_MS), [](Input& i) { i.open = OPEN_ABSENT; }),
                   "flash, pause, close, open fails", "Harkwell - input lost for 5 s"},
                  {Stop(10000), "label lost 9257 ms from -9257", "Harkwell - 1 gap, 9.3 s lost"},
              }));
    // During a stall: labelled as one.
    Play("stop while stalled",
         Then(Running(0, 1), {
                                 {Tick(3000), "flash", "Harkwell - no audio for 2 s"},
                                 {With(Stop(4000),
                                       [](Input& i) {
                                           i.drained = {0, 0, 0, 0};
                                       }),
                                  "close, label stall 3257 ms from -3257", "Harkwell"},
                             }));
}

// Started unattended without its device: no audio is expected, so there is
// no stall and no gap; the device is tried every two seconds, and recording
// goes on once it delivers, also under Windows' numbered name.
TEST(Recording, AwaitedDeviceAtLogOn) {
    Play("awaited", {
                        {Await(0), "", "Harkwell - waiting for USB Audio"},
                        {Tick(1999), "", "Harkwell - waiting for USB Audio"},
                        {With(Tick(2000), [](Input& i) { i.open = OPEN_REFUSED; }), "open fails",
                         "Harkwell - waiting for USB Audio"},
                        {Tick(30000), "open", "Harkwell - waiting for USB Audio"},
                        {Block(1, 30800, 30743), "requeue, store 32768", "Harkwell"},
                        {Stop(31000), "close", "Harkwell"},
                    });
    Play("awaited, stopped", {
                                 {Await(0), "", "Harkwell - waiting for USB Audio"},
                                 {Stop(9000), "", "Harkwell"},
                             });
}

// A device that comes back under another name is labelled so; one that
// comes back and fails again is a second loss.
TEST(Recording, DeviceBackAndLostAgain) {
    Play("back and lost again",
         Then(Running(0, 1),
              {
                  {With(Tick(743 + LOSS_MS), [](Input& i) { i.renamedTo = "Mic (2- USB Audio)"; }),
                   "flash, pause, close, open", "Harkwell - input lost for 5 s"},
                  {Block(1, 743 + LOSS_MS + 800, 743 + LOSS_MS + 743),
                   "requeue, label lost 5972 ms from -6772 as Mic (2- USB Audio), store 32768",
                   "Harkwell - 1 gap, 6.0 s lost"},
                  {Empty(2, 9000), "", "Harkwell - 1 gap, 6.0 s lost"},
                  {Empty(3, 9001), "", "Harkwell - 1 gap, 6.0 s lost"},
                  {Empty(4, 9002), "", "Harkwell - 1 gap, 6.0 s lost"},
                  {Empty(1, 9003), "flash, pause", "Harkwell - input lost for 1 s"},
                  {Stop(12000), "close, label lost 4542 ms from -4542",
                   "Harkwell - 2 gaps, 10.5 s lost"},
              }));
}

// The disk: warned below an hour of recording, flashed once below ten
// minutes, and again only after space was freed.
TEST(Recording, DiskFillingUp) {
    const uint64_t minute = 44100 * 4 * 60;
    Play("disk", Then(Running(0, 1),
                      {
                          {With(Block(2, 1486, 1486), [&](Input& i) { i.freeBytes = 52 * minute; }),
                           "requeue, store 32768", "Harkwell - disk full in 52 min"},
                          {With(Block(3, 2229, 2229), [&](Input& i) { i.freeBytes = 9 * minute; }),
                           "requeue, store 32768, flash", "Harkwell - disk full in 9 min"},
                          {With(Block(4, 2972, 2972), [&](Input& i) { i.freeBytes = 8 * minute; }),
                           "requeue, store 32768", "Harkwell - disk full in 8 min"},
                          {With(Block(1, 3715, 3715), [&](Input& i) { i.freeBytes = 90 * minute; }),
                           "requeue, store 32768", "Harkwell"},
                          {With(Block(2, 4458, 4458), [&](Input& i) { i.freeBytes = 9 * minute; }),
                           "requeue, store 32768, flash", "Harkwell - disk full in 9 min"},
                      }));
}

// A disk that stalls: while more than a few seconds of audio wait for it the
// caption says so; once the writer's queue is full, the audio that finds no
// room is conditioned and shown but lost, one gap however many blocks it
// takes, labelled where it would have been, with its time, once audio is
// stored again. Stop during an overflow ends the gap there.
TEST(Recording, DiskThatStallsBeyondTheQueue) {
    const auto full = [](Input& i) {
        i.queueFull = true;
        i.waitingMs = 71323;
    };
    Play("overflow",
         Then(Running(0, 1),
              {
                  {With(Block(2, 1486, 1486), [](Input& i) { i.waitingMs = 5000; }),
                   "requeue, store 32768", "Harkwell"},
                  {With(Block(3, 2229, 2229), [](Input& i) { i.waitingMs = 5001; }),
                   "requeue, store 32768", "Harkwell - disk slow, 5 s of audio waiting"},
                  {With(Block(4, 2972, 2972), full), "requeue, drop 32768",
                   "Harkwell - disk slow, 71 s of audio waiting"},
                  {With(Block(1, 3715, 3715), full), "requeue, drop 32768",
                   "Harkwell - disk slow, 71 s of audio waiting"},
                  {With(Block(2, 4458, 4458), [](Input& i) { i.waitingMs = 70000; }),
                   "requeue, label gap 1486 ms from -1486, store 32768",
                   "Harkwell - 1 gap, 1.5 s lost, disk slow, 70 s of audio waiting"},
                  {Block(3, 5201, 5201), "requeue, store 32768", "Harkwell - 1 gap, 1.5 s lost"},
                  {With(Block(4, 5944, 5944), full), "requeue, drop 32768",
                   "Harkwell - 1 gap, 1.5 s lost, disk slow, 71 s of audio waiting"},
                  {With(Stop(6000),
                        [](Input& i) {
                            i.queueFull = true;
                            i.drained = {4000};
                        }),
                   "close, drop 1000, label gap 765 ms from -56", "Harkwell - 2 gaps, 2.3 s lost"},
              }));
}

} // namespace
