// The recording's decisions on its audio once stored and on the disk: the
// disk filling up or stalling beyond the writer's queue, and the silence
// alarm.
#include "recording_runner.h"

#include <gtest/gtest.h>

namespace {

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

// An archive its writer cannot reach is told in the caption with the audio
// waiting, and flashed once as it begins, not at every block; once back it
// is forgotten, and flashed again if it goes again.
TEST(Recording, ArchiveOutOfReachIsToldAndFlashedOnce) {
    const auto out = [](uint32_t ms, uint32_t waiting, bool full = false) {
        return [=](Input& i) {
            i.archiveOut = true;
            i.archiveFull = full;
            i.outageMs = ms;
            i.waitingMs = waiting;
        };
    };
    Play("archive out of reach",
         Then(Running(0, 1),
              {
                  {With(Block(2, 1486, 1486), out(400, 1486)), "requeue, store 32768, flash",
                   "Harkwell - archive unreachable for 0 s, 1 s of audio waiting"},
                  {With(Block(3, 2229, 2229), out(1143, 2229)), "requeue, store 32768",
                   "Harkwell - archive unreachable for 1 s, 2 s of audio waiting"},
                  {Block(4, 2972, 2972), "requeue, store 32768", "Harkwell"},
                  {With(Block(1, 3715, 3715), out(100, 800, true)), "requeue, store 32768, flash",
                   "Harkwell - disk full for 0 s, 0 s of audio waiting"},
              }));
}

// Audio that found no room waiting for the disk is lost, as a device's
// loss is: quiet, it does not add to a silence, and a silence's label counts
// only the audio stored; loud, it does not end one, so that no "sound"
// label stands where no audio is.
TEST(Recording, AudioLostToAFullQueueIsNeitherQuietNorHeard) {
    const auto full = [](Input& i) { i.queueFull = true; };
    Play("quiet audio dropped",
         {
             {Start(0), "", "Harkwell"},
             {Quiet(1, 743, 743), "requeue, store 32768", "Harkwell"},
             {Quiet(2, 1486, 1486), "requeue, store 32768", "Harkwell"},
             {With(Quiet(3, 2229, 2229), full), "requeue, drop 32768", "Harkwell"},
             {Quiet(4, 2972, 2972),
              "requeue, label gap 743 ms from -743, store 32768, label silence 0 ms from -2972 "
              "back 98304, flash",
              "Harkwell - silent for 2 s, 1 gap, 0.7 s lost"},
         },
         {-600, 2});
    Play(
        "loud audio dropped",
        {
            {Start(0), "", "Harkwell"},
            {Quiet(1, 743, 743), "requeue, store 32768", "Harkwell"},
            {Quiet(2, 1486, 1486), "requeue, store 32768", "Harkwell"},
            {Quiet(3, 2229, 2229),
             "requeue, store 32768, label silence 0 ms from -2229 back 98304, flash",
             "Harkwell - silent for 2 s"},
            {With(Block(4, 2972, 2972), full), "requeue, drop 32768", "Harkwell - silent for 2 s"},
            {Quiet(1, 3715, 3715), "requeue, label gap 743 ms from -743, store 32768",
             "Harkwell - silent for 2 s, 1 gap, 0.7 s lost"},
            {Block(2, 4458, 4458), "requeue, store 32768, label sound 2972 ms from -743 back 32768",
             "Harkwell - 1 gap, 0.7 s lost"},
        },
        {-600, 2});
}

} // namespace
