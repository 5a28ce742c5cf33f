// Block conditioning and the read-out texts. Portable: no platform header.
#pragma once

#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "blocks are stored and written as little-endian samples");

struct StereoFrame {
    int16_t left;
    int16_t right;
};

constexpr uint32_t FRAMES_PER_BLOCK = 32768;
// Two 16-bit samples: the unit of every size and position in the audio.
constexpr uint32_t FRAME_BYTES = sizeof(StereoFrame);

struct StereoBlock {
    StereoFrame frames[FRAMES_PER_BLOCK];
};
static_assert(sizeof(StereoBlock) == 131072);

// Running DC estimate of one channel in Q15 sample units.
using DcTracker = int32_t;

struct ChannelStats {
    int32_t peak;
    int32_t clips;
};

struct StereoStats {
    ChannelStats left;
    ChannelStats right;
};

// Largest per-block clip count seen for each channel since start-up.
struct ClipMaxima {
    int32_t left;
    int32_t right;
};

// ConditionBlock runs the SSE2 form where the processor has SSE2 and the
// portable form elsewhere; both give the very same samples and stats. The
// tests and the benchmark run each form directly.
bool ProcessorHasSse2();
StereoStats ConditionBlockSse2(StereoBlock& block, DcTracker& leftTracker, DcTracker& rightTracker);
StereoStats ConditionBlockPortable(StereoBlock& block, DcTracker& leftTracker,
                                   DcTracker& rightTracker);
StereoStats ConditionBlock(StereoBlock& block, DcTracker& leftTracker, DcTracker& rightTracker);
// The first `frames` frames of the block, the rest left as they are.
StereoStats ConditionFrames(StereoBlock& block, uint32_t frames, DcTracker& leftTracker,
                            DcTracker& rightTracker);

// What the window's caption tells, the most urgent first: the input device
// awaited or lost, audio not arriving; then, together, a recording that
// stores nothing, a silence under way, the audio lost so far, the disk
// filling up and a timeline that is not kept.
struct CaptionFacts {
    bool stalled; // no block for three block periods: for stalledSeconds
    uint32_t stalledSeconds;
    bool monitoring; // recording with no file
    uint32_t gaps;
    uint32_t lostMs;
    bool diskLow; // less than an hour of recording fits on the disk: diskMinutes
    uint32_t diskMinutes;
    bool timelineFailed;  // the label file cannot be written
    bool timelineForeign; // another file has the label file's name
    bool inputLost;       // the device is lost and being opened again: for inputLostSeconds
    uint32_t inputLostSeconds;
    // The device a recording started without waits for, or null.
    const char* awaitedDevice;
    bool silent; // nothing heard for the time the silence alarm is set to: for silentSeconds
    uint32_t silentSeconds;
    bool diskSlow; // more than a few seconds of audio wait for the disk: waitingSeconds
    uint32_t waitingSeconds;
    bool saving; // the recording has stopped, and savingSeconds of audio are being written
    uint32_t savingSeconds;
};

// The least peak heard at a silence level of `levelTenths` tenths of a dBFS
// (-903 to 0): a channel is quiet while its peak, whose level the read-outs
// show, is below it, 20 log10(peak / 32768) < level.
int32_t LeastPeakHeard(int32_t levelTenths);

// Whole minutes of recording at `rate` that `freeBytes` hold.
uint32_t MinutesOfRecordingLeft(uint64_t freeBytes, uint32_t rate);

// Each text is made in one shared buffer and stays valid until the next call.
const char* FormatLevel(const ChannelStats& stats);
const char* FormatClipMaximum(int32_t& maximum, const ChannelStats& stats);
const char* FormatElapsed(uint32_t position, uint32_t rate);
const char* FormatCaption(const CaptionFacts& facts);
