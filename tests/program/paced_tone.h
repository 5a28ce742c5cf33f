// The tone that tests/preload/pace.c plays while the file "tone" beside it
// exists, known frame for frame, and the checks that an archive holds it
// unbroken.
#pragma once

#include "signal/signal.h"
#include "tests/windows/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Frame n of the device's tone, as tests/preload/pace.c plays it. Its period,
// 100 frames, does not divide a block, so a lost block shows.
inline StereoFrame ToneFrame(uint32_t n) {
    const int step = static_cast<int>(n % 100);
    const int v = (step < 50 ? step : 100 - step) * 400 - 10000;
    return {static_cast<int16_t>(v), static_cast<int16_t>(-v / 2)};
}

// The tone from frame `first` on, `frames` of it, as a fresh recorder
// conditions it.
inline std::vector<unsigned char> ConditionedTone(uint32_t first, uint32_t frames) {
    static StereoBlock block;
    DcTracker left = 0, right = 0;
    std::vector<unsigned char> conditioned;
    conditioned.reserve(size_t{frames} * FRAME_BYTES);
    for (uint32_t at = 0; at < frames; at += FRAMES_PER_BLOCK) {
        const uint32_t count = std::min(FRAMES_PER_BLOCK, frames - at);
        for (uint32_t n = 0; n < count; n++) {
            block.frames[n] = ToneFrame(first + at + n);
        }
        ConditionFrames(block, count, left, right);
        const unsigned char* data = reinterpret_cast<const unsigned char*>(&block);
        conditioned.insert(conditioned.end(), data, data + count * FRAME_BYTES);
    }
    return conditioned;
}

// Where in its period the tone that a recording's audio starts with begins,
// told by its first 100 frames (it is the driver's affair); 100 if the audio
// does not start with the tone.
inline uint32_t ToneStart(const unsigned char* audio) {
    uint32_t first = 0;
    while (first < 100 &&
           !std::equal(audio, audio + 100 * FRAME_BYTES, ConditionedTone(first, 100).begin())) {
        first++;
    }
    return first;
}

// The audio of `file` from byte `at` to its end is a recording's tone,
// conditioned, unbroken: nothing lost, nothing repeated.
inline void ExpectUnbrokenToneAt(const std::vector<unsigned char>& file, size_t at) {
    ASSERT_GE(file.size(), at + 100 * FRAME_BYTES) << "less than 100 frames of audio";
    ASSERT_EQ((file.size() - at) % FRAME_BYTES, 0u);
    const uint32_t first = ToneStart(&file[at]);
    ASSERT_LT(first, 100u) << "the audio does not start with the tone";
    const std::vector<unsigned char> expected =
        ConditionedTone(first, static_cast<uint32_t>((file.size() - at) / FRAME_BYTES));
    const auto differ = std::mismatch(expected.begin(), expected.end(), file.begin() + at);
    EXPECT_EQ(differ.first, expected.end())
        << "the tone breaks at frame " << (differ.first - expected.begin()) / FRAME_BYTES;
}

// The archive holds `frames` frames after its header, the tone unbroken.
inline void ExpectUnbrokenTone(const std::string& path, uint32_t frames) {
    const std::vector<unsigned char> file = ReadAll(path);
    ASSERT_EQ(file.size(), WAV_HEADER_SIZE + uint64_t{frames} * FRAME_BYTES);
    ExpectUnbrokenToneAt(file, WAV_HEADER_SIZE);
}
