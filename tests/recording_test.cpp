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
    int32_t peak = 10000;   // both channels' in what it brings, once conditioned: heard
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
// A block of digital silence, as the conditioner leaves it.
Input Quiet(int tag, uint32_t at, uint32_t postedAt) {
    Input input = Block(tag, at, postedAt);
    input.peak = 1;
    return input;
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
    case LABEL_SILENCE:
        return "silence";
    case LABEL_SOUND:
        return "sound";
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
            if (label.framesBack != 0) {
                gDone += " back " + std::to_string(label.framesBack);
            }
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
        RecordingEvent stored = EventAt(EVENT_STORED, input.at);
        stored.frames = decisions.storeFrames;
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

// The alarm as a run with nothing set has it: -60 dBFS for 60 s.
constexpr SilenceRule DEFAULT_RULE = {-600, 60};

// Runs the steps on a fresh recording at 44100 Hz, checking each.
void Play(const char* name, const std::vector<Step>& steps, SilenceRule rule = DEFAULT_RULE) {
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

// Blocks stored one after another: `count` of them, each `frames` long with
// these peaks.
struct Heard {
    int count;
    int32_t left;
    int32_t right;
    uint32_t frames = FULL / FRAME_BYTES;
};

// What the recording decides as the blocks are stored at `rate`, each as it
// fills: each block that brings a decision, by its number, with what it
// brings; then the caption.
std::string Judge(uint32_t rate, SilenceRule rule, const std::vector<Heard>& blocks) {
    Recording recording = {};
    Decisions decisions = {};
    StartRecording(recording, rate, false, false, "USB Audio", rule, 0, decisions);
    std::string judged;
    uint64_t frames = 0;
    int n = 0;
    for (const Heard& heard : blocks) {
        for (int k = 0; k < heard.count; k++) {
            frames += heard.frames;
            const uint32_t now = static_cast<uint32_t>(frames * 1000 / rate);
            RecordingEvent stored = EventAt(EVENT_STORED, now);
            stored.frames = heard.frames;
            stored.leftPeak = heard.left;
            stored.rightPeak = heard.right;
            decisions = {};
            FlowRecording(recording, stored, decisions);
            gDone.clear();
            NoteLabels(decisions, true, now);
            if (decisions.flash) {
                Note("flash");
            }
            n++;
            judged += gDone.empty() ? "" : std::to_string(n) + ": " + gDone + "; ";
        }
    }
    return judged + FormatCaption(recording.facts);
}

// The input hears nothing while both channels' peaks, as the level read-outs
// show them, are below the level: the alarm rises, flashes and is labelled
// where the silence began once it has lasted the time, in audio, and ends,
// labelled, at the first block heard. Blocks at 44100 Hz are 743 ms long.
TEST(Recording, SilenceIsBothPeaksBelowTheLevelForTheTime) {
    struct {
        const char* name;
        uint32_t rate;
        SilenceRule rule;
        std::vector<Heard> blocks;
        const char* judged;
    } cases[] = {
        // -60 dBFS: peak 32 reads -60.2 dB, 33 reads -59.9 dB.
        {"just below the level",
         44100,
         {-600, 2},
         {{3, 32, 32}},
         "3: label silence 0 ms from -2229 back 98304, flash; Harkwell - silent for 2 s"},
        {"just above", 44100, {-600, 2}, {{3, 33, 33}}, "Harkwell"},
        {"one channel heard", 44100, {-600, 2}, {{3, 0, 33}}, "Harkwell"},
        {"the other", 44100, {-600, 2}, {{3, 33, 0}}, "Harkwell"},
        // The conditioner settles digital silence to 0 or 1, quiet at -90.
        {"digital silence at -90 dBFS",
         44100,
         {-900, 2},
         {{3, 1, 1}},
         "3: label silence 0 ms from -2229 back 98304, flash; Harkwell - silent for 2 s"},
        {"just above -90 dBFS", 44100, {-900, 2}, {{3, 2, 1}}, "Harkwell"},
        {"just below -10 dBFS",
         44100,
         {-100, 2},
         {{3, 10362, 10362}},
         "3: label silence 0 ms from -2229 back 98304, flash; Harkwell - silent for 2 s"},
        {"just above -10 dBFS", 44100, {-100, 2}, {{3, 10362, 10363}}, "Harkwell"},
        // The time is audio, counted in frames, so a part block counts as
        // much as it holds.
        {"exactly the time",
         44100,
         {-600, 1},
         {{1, 0, 0}, {1, 0, 0, 11332}},
         "2: label silence 0 ms from -1000 back 44100, flash; Harkwell - silent for 1 s"},
        {"a frame short of it", 44100, {-600, 1}, {{1, 0, 0}, {1, 0, 0, 11331}}, "Harkwell"},
        // Sound returns where the block heard begins, after the silence's
        // length; one loud block in a long silence ends it, and the quiet
        // after it is a silence of its own.
        {"a loud block in a long silence",
         44100,
         {-600, 2},
         {{5, 0, 0}, {1, 5000, 0}, {3, 0, 0}},
         "3: label silence 0 ms from -2229 back 98304, flash; "
         "6: label sound 3715 ms from -743 back 32768; "
         "9: label silence 0 ms from -2229 back 98304, flash; Harkwell - silent for 2 s"},
        {"quiet, but not for long enough",
         44100,
         {-600, 2},
         {{2, 0, 0}, {1, 0, 40}, {2, 0, 0}},
         "Harkwell"},
        {"the alarm off", 44100, {-600, 0}, {{200, 0, 0}}, "Harkwell"},
        // With nothing set: a minute of audio below -60 dBFS.
        {"the defaults",
         44100,
         DEFAULT_RULE,
         {{81, 32, 32}},
         "81: label silence 0 ms from -60186 back 2654208, flash; Harkwell - silent for 1 min"},
        {"the defaults, a block short",
         44100,
         DEFAULT_RULE,
         {{80, 32, 32}, {1, 33, 33}},
         "Harkwell"},
        {"the defaults at 8000 Hz",
         8000,
         DEFAULT_RULE,
         {{15, 0, 0}},
         "15: label silence 0 ms from -61440 back 491520, flash; Harkwell - silent for 1 min"},
        // Ten seconds at every rate: the block that completes them raises it.
        {"32000 Hz",
         32000,
         {-600, 10},
         {{10, 0, 0}, {1, 50, 50}},
         "10: label silence 0 ms from -10240 back 327680, flash; "
         "11: label sound 10240 ms from -1024 back 32768; Harkwell"},
        {"22050 Hz",
         22050,
         {-600, 10},
         {{7, 0, 0}, {1, 50, 50}},
         "7: label silence 0 ms from -10402 back 229376, flash; "
         "8: label sound 10403 ms from -1486 back 32768; Harkwell"},
        {"11025 Hz",
         11025,
         {-600, 10},
         {{4, 0, 0}, {1, 50, 50}},
         "4: label silence 0 ms from -11888 back 131072, flash; "
         "5: label sound 11889 ms from -2972 back 32768; Harkwell"},
        {"8000 Hz",
         8000,
         {-600, 10},
         {{3, 0, 0}, {1, 50, 50}},
         "3: label silence 0 ms from -12288 back 98304, flash; "
         "4: label sound 12288 ms from -4096 back 32768; Harkwell"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Judge(c.rate, c.rule, c.blocks), c.judged) << c.name;
    }
}

// A silence is the recording's own: one under way at Stop ends with it (the
// stop's label closes it, and the caption forgets it), and the next
// recording judges its audio afresh, however quiet the end of the last.
// What the device still holds at Stop is judged like any block.
TEST(Recording, SilenceAcrossStopAndStart) {
    const SilenceRule rule = {-600, 2};
    Play("stop and start",
         {
             {Start(0), "", "Harkwell"},
             {Quiet(1, 743, 743), "requeue, store 32768", "Harkwell"},
             {Quiet(2, 1486, 1486), "requeue, store 32768", "Harkwell"},
             {Stop(1500), "close", "Harkwell"},
             {Start(5000), "", "Harkwell"},
             {Quiet(1, 5743, 5743), "requeue, store 32768", "Harkwell"},
             {Quiet(2, 6486, 6486), "requeue, store 32768", "Harkwell"},
             {Quiet(3, 7229, 7229),
              "requeue, store 32768, label silence 0 ms from -2229 back 98304, flash",
              "Harkwell - silent for 2 s"},
             {Stop(7500), "close", "Harkwell"},
             {Start(9000), "", "Harkwell"},
             {Quiet(1, 9743, 9743), "requeue, store 32768", "Harkwell"},
             {With(Stop(10000),
                   [](Input& i) {
                       i.drained = {FULL, 92000};
                       i.peak = 1;
                   }),
              "close, store 32768, store 23000, label silence 0 ms from -1000 back 88536, flash",
              "Harkwell"},
         },
         rule);
}

// A device lost in a silence brings no sound: the silence goes on, with one
// flash and one pair of labels, and its length is the audio stored, the
// loss not counted; the caption tells both once the device is back.
TEST(Recording, DeviceLostDuringASilence) {
    Play("lost in a silence",
         {
             {Start(0), "", "Harkwell"},
             {Quiet(1, 743, 743), "requeue, store 32768", "Harkwell"},
             {Quiet(2, 1486, 1486), "requeue, store 32768", "Harkwell"},
             {Quiet(3, 2229, 2229),
              "requeue, store 32768, label silence 0 ms from -2229 back 98304, flash",
              "Harkwell - silent for 2 s"},
             {Tick(2229 + 2229), "flash", "Harkwell - no audio for 2 s"},
             {Tick(2229 + LOSS_MS), "flash, pause, close, open", "Harkwell - input lost for 5 s"},
             {Quiet(1, 2229 + LOSS_MS + 800, 2229 + LOSS_MS + 743),
              "requeue, label lost 5972 ms from -6772, store 32768",
              "Harkwell - silent for 2 s, 1 gap, 6.0 s lost"},
             {Block(2, 2229 + LOSS_MS + 1486, 2229 + LOSS_MS + 1486),
              "requeue, store 32768, label sound 2972 ms from -686 back 32768",
              "Harkwell - 1 gap, 6.0 s lost"},
             {Stop(12000), "close", "Harkwell - 1 gap, 6.0 s lost"},
         },
         {-600, 2});
}

} // namespace
