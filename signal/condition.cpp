#include "signal.h"

#include <emmintrin.h>

namespace {

// The tracker moves 1/4096 of the way toward x * 32768 and never past it, so
// x * 32768 - acc stays within 32 bits and acc >> 15 within 16. Right shifts
// of negative values floor (C++20 defines them as arithmetic).
inline int32_t TrackSample(int32_t x, int32_t& acc) {
    acc += (x * 32768 - acc) >> 12;
    return acc;
}

// The portable form's whole work on one sample.
inline int16_t ConditionSample(int32_t x, int32_t& acc, ChannelStats& stats) {
    int32_t y = x - (TrackSample(x, acc) >> 15);
    if (y < -32768 || y > 32767) {
        stats.clips++;
        y = y < 0 ? -32768 : 32767;
    }
    const int32_t magnitude = y < 0 ? -y : y;
    stats.peak = magnitude > stats.peak ? magnitude : stats.peak;
    return static_cast<int16_t>(y);
}

// The SSE2 form goes through the block in steps of a few frames, tracking
// one step ahead of the correction. The recursion is a serial chain of three
// operations a sample; the correction, limiting, counting and peaks of the
// step before are not, and the processor fits them in around that chain.
// The trackers' values of two steps take turns in a small buffer.
constexpr uint32_t STEP_FRAMES = 8;
constexpr uint32_t STEPS = FRAMES_PER_BLOCK / STEP_FRAMES;
alignas(16) int32_t gStepAcc[2][STEP_FRAMES][2];

inline void TrackStep(const StereoFrame frames[STEP_FRAMES], int32_t acc[STEP_FRAMES][2],
                      int32_t& left, int32_t& right) {
#pragma GCC unroll 8
    for (uint32_t i = 0; i < STEP_FRAMES; i++) {
        acc[i][0] = TrackSample(frames[i].left, left);
        acc[i][1] = TrackSample(frames[i].right, right);
    }
}

// Lanes alternate left, right, left, ... as the samples do in a block.
ChannelStats ChannelOf(const int16_t low[8], const int16_t high[8], const int16_t unlimited[8],
                       int channel) {
    ChannelStats stats = {};
    for (int lane = channel; lane < 8; lane += 2) {
        const int32_t magnitude = -low[lane] > high[lane] ? -low[lane] : high[lane];
        stats.peak = magnitude > stats.peak ? magnitude : stats.peak;
        stats.clips += static_cast<int32_t>(FRAMES_PER_BLOCK / 4) - unlimited[lane];
    }
    return stats;
}

StereoStats ConditionPortable(StereoBlock& block, uint32_t frames, DcTracker& leftTracker,
                              DcTracker& rightTracker) {
    int32_t left = leftTracker;
    int32_t right = rightTracker;
    StereoStats stats = {};
    for (uint32_t n = 0; n < frames; n++) {
        StereoFrame& frame = block.frames[n];
        frame.left = ConditionSample(frame.left, left, stats.left);
        frame.right = ConditionSample(frame.right, right, stats.right);
    }
    leftTracker = left;
    rightTracker = right;
    return stats;
}

using ConditionForm = StereoStats (*)(StereoBlock&, DcTracker&, DcTracker&);

// Chosen once, before the first block: a 32-bit processor may lack SSE2.
const ConditionForm gConditionForm =
    ProcessorHasSse2() ? ConditionBlockSse2 : ConditionBlockPortable;

} // namespace

bool ProcessorHasSse2() {
    // Static initialisers may run before the run-time library's own.
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
}

StereoStats ConditionBlock(StereoBlock& block, DcTracker& leftTracker, DcTracker& rightTracker) {
    return gConditionForm(block, leftTracker, rightTracker);
}

StereoStats ConditionFrames(StereoBlock& block, uint32_t frames, DcTracker& leftTracker,
                            DcTracker& rightTracker) {
    // Fewer than a block is the last of a recording, cut short: rare, and
    // the portable form gives the very same samples.
    return frames >= FRAMES_PER_BLOCK ? ConditionBlock(block, leftTracker, rightTracker)
                                      : ConditionPortable(block, frames, leftTracker, rightTracker);
}

StereoStats ConditionBlockPortable(StereoBlock& block, DcTracker& leftTracker,
                                   DcTracker& rightTracker) {
    return ConditionPortable(block, FRAMES_PER_BLOCK, leftTracker, rightTracker);
}

// 32-bit Windows gives callbacks, such as the dialog procedure that calls
// this, only 4-byte stack alignment; SSE2 values on the stack need 16.
__attribute__((target("sse2"), force_align_arg_pointer)) StereoStats
ConditionBlockSse2(StereoBlock& block, DcTracker& leftTracker, DcTracker& rightTracker) {
    int32_t left = leftTracker;
    int32_t right = rightTracker;
    // x - dc lies within -65535..65535. Its saturating 16-bit difference is
    // the limited sample, and differs from the wrapped difference exactly
    // when the sample was limited. Extremes start at 0, as the peaks do.
    __m128i low = _mm_setzero_si128();
    __m128i high = low;
    __m128i unlimited = low; // per lane; at most FRAMES_PER_BLOCK / 4
    TrackStep(block.frames, gStepAcc[0], left, right);
    for (uint32_t step = 0; step < STEPS; step++) {
        if (step + 1 < STEPS) {
            TrackStep(&block.frames[(step + 1) * STEP_FRAMES], gStepAcc[(step + 1) % 2], left,
                      right);
        }
        StereoFrame* frames = &block.frames[step * STEP_FRAMES];
        const __m128i* acc = reinterpret_cast<const __m128i*>(gStepAcc[step % 2]);
        for (uint32_t i = 0; i < STEP_FRAMES; i += 4, acc += 2) {
            __m128i* samples = reinterpret_cast<__m128i*>(&frames[i]);
            const __m128i x = _mm_loadu_si128(samples);
            // acc >> 15 fits 16 bits, so the pack does not saturate.
            const __m128i dc = _mm_packs_epi32(_mm_srai_epi32(_mm_load_si128(acc), 15),
                                               _mm_srai_epi32(_mm_load_si128(acc + 1), 15));
            const __m128i y = _mm_subs_epi16(x, dc);
            unlimited = _mm_sub_epi16(unlimited, _mm_cmpeq_epi16(y, _mm_sub_epi16(x, dc)));
            low = _mm_min_epi16(low, y);
            high = _mm_max_epi16(high, y);
            _mm_storeu_si128(samples, y);
        }
    }
    leftTracker = left;
    rightTracker = right;

    alignas(16) int16_t lows[8], highs[8], unlimiteds[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lows), low);
    _mm_store_si128(reinterpret_cast<__m128i*>(highs), high);
    _mm_store_si128(reinterpret_cast<__m128i*>(unlimiteds), unlimited);
    return {ChannelOf(lows, highs, unlimiteds, 0), ChannelOf(lows, highs, unlimiteds, 1)};
}
