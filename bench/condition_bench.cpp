// Conditioning one block, in the SSE2 and the portable form, against the
// floor set by the trackers' serial recursion and against a plain copy of the
// block.
#include "signal/signal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace {

// gSource is the fixed input, made once by FillSource; gBlock is the copy each conditioning run
// overwrites, so every timed call starts from the same samples.
StereoBlock gSource;
StereoBlock gBlock;

// The fixed seed gives the same block on every run; the +300 and -300 offsets give each channel a
// steady bias for the trackers to follow; clamping keeps each sample within int16_t.
void FillSource() {
    std::mt19937 random(7);
    std::normal_distribution<double> music(0.0, 6000.0);
    for (StereoFrame& frame : gSource.frames) {
        frame.left = static_cast<int16_t>(std::clamp(music(random) + 300.0, -32768.0, 32767.0));
        frame.right = static_cast<int16_t>(std::clamp(music(random) - 300.0, -32768.0, 32767.0));
    }
}

// The rate counter divides iterations times FRAMES_PER_BLOCK by the elapsed time, giving frames
// conditioned each second.
void SetFrameCounters(benchmark::State& state) {
    state.counters["frames/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * FRAMES_PER_BLOCK, benchmark::Counter::kIsRate);
}

void BM_ConditionBlock(benchmark::State& state,
                       StereoStats (*condition)(StereoBlock&, DcTracker&, DcTracker&)) {
    FillSource();
    // The trackers live across iterations, so each run starts from where the last one left them,
    // not from zero.
    DcTracker left = 0, right = 0;
    for (auto _ : state) {
        // Restoring the block from the source is kept out of the timing; DoNotOptimize and
        // ClobberMemory keep the result and the block's writes from being dropped.
        state.PauseTiming();
        gBlock = gSource;
        state.ResumeTiming();
        StereoStats stats = condition(gBlock, left, right);
        benchmark::DoNotOptimize(stats);
        benchmark::ClobberMemory();
    }
    SetFrameCounters(state);
}

// Only the two trackers' update, nothing else: no output, limiting or peaks.
void BM_TrackerRecursion(benchmark::State& state) {
    FillSource();
    int32_t left = 0, right = 0;
    for (auto _ : state) {
        // Each frame's update needs the last one's result, so the loop is serial: a sample of 300
        // from a tracker at 0 gives (300 * 32768 - 0) >> 12 = 2400.
        benchmark::DoNotOptimize(gSource);
        for (const StereoFrame& frame : gSource.frames) {
            left += (frame.left * 32768 - left) >> 12;
            right += (frame.right * 32768 - right) >> 12;
        }
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
    }
    SetFrameCounters(state);
}

void BM_Memcpy(benchmark::State& state) {
    FillSource();
    for (auto _ : state) {
        // Copying the whole block gives the memory traffic alone, as a baseline.
        std::memcpy(&gBlock, &gSource, sizeof gBlock);
        benchmark::ClobberMemory();
    }
    SetFrameCounters(state);
}

BENCHMARK_CAPTURE(BM_ConditionBlock, Sse2, ConditionBlockSse2);
BENCHMARK_CAPTURE(BM_ConditionBlock, Portable, ConditionBlockPortable);
BENCHMARK(BM_TrackerRecursion);
BENCHMARK(BM_Memcpy);

} // namespace

BENCHMARK_MAIN();
