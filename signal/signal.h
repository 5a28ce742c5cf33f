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
