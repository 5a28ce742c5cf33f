// The texts the signal's figures are shown in: levels, clipping, elapsed
// time, and the minutes a disk holds.
#include "signal/signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(FormatLevel, Texts) {
    struct {
        ChannelStats stats;
        const char* text;
    } cases[] = {
        {{0, 0}, "-inf dB"},     {{1, 0}, "-90.3 dB"},
        {{100, 0}, "-50.3 dB"},  {{16384, 0}, "-6.0 dB"},
        {{32000, 0}, "-0.2 dB"}, {{32766, 0}, "-0.0 dB"},
        {{32767, 0}, "CLIP 0"},  {{32768, 0}, "CLIP 0"},
        {{32767, 7}, "CLIP 7"},  {{32768, 32768}, "CLIP 32768"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(FormatLevel(c.stats), c.text) << "peak " << c.stats.peak;
    }
}

// Every level text there is, folded into one digest: the native and the
// Windows builds must both reproduce it, so the two formatters and log10
// implementations agree to the last character.
TEST(FormatLevel, EveryPeakGivesTheSameTextOnEveryBuild) {
    uint64_t digest = 14695981039346656037u;
    for (int32_t peak = 0; peak <= 32768; peak++) {
        const char* text = FormatLevel({peak, peak & 3});
        for (size_t i = 0; i <= strlen(text); i++) {
            digest = (digest ^ static_cast<unsigned char>(text[i])) * 1099511628211u;
        }
    }
    EXPECT_EQ(digest, 1488846565596246511u);
}

TEST(FormatClipMaximum, IsARunningMaximum) {
    ClipMaxima maxima = {};
    const int32_t counts[] = {5, 3, 0};
    for (int32_t clips : counts) {
        EXPECT_STREQ(FormatClipMaximum(maxima.left, {32767, clips}), "5 clipped");
    }
    EXPECT_STREQ(FormatClipMaximum(maxima.right, {0, 0}), "0 clipped");
    EXPECT_STREQ(FormatClipMaximum(maxima.right, {32768, 32768}), "32768 clipped");
    EXPECT_EQ(maxima.left, 5);
}

TEST(FormatElapsed, Texts) {
    struct {
        uint32_t position;
        uint32_t rate;
        const char* text;
    } cases[] = {
        {0, 44100, "0:0"},
        {44 + 10 * 131072, 44100, "0:7"},
        {100 * 131072, 44100, "1:14"},
        {100 * 131072, 8000, "6:49"},
        {125 * 4 * 8000, 8000, "2:5"},
        {3660u * 4 * 11025, 11025, "61:0"},
        {2147483648u, 44100, "202:53"},
        {4294967295u, 44100, "405:47"},
        {4294967295u, 8000, "2236:57"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(FormatElapsed(c.position, c.rate), c.text)
            << c.position << " bytes at " << c.rate << " Hz";
    }
}

// A channel is quiet while the level its read-out shows is below the
// silence level: the least peak heard at each level, to the tenth, from the
// definition in long double, and the read-outs of the peaks either side.
TEST(LeastPeakHeard, LevelsAgreeWithTheDefinition) {
    for (int32_t tenths = -903; tenths <= 0; tenths++) {
        const int32_t heard = LeastPeakHeard(tenths);
        const auto level = [](int32_t peak) { return 20.0L * std::log10(peak / 32768.0L); };
        EXPECT_GE(level(heard), tenths / 10.0L) << tenths;
        EXPECT_LT(level(heard - 1), tenths / 10.0L) << tenths;
    }
    struct {
        int32_t tenths;
        int32_t heard;
        const char* quiet; // the read-out of the loudest quiet peak
        const char* loud;  // and of the least peak heard
    } cases[] = {
        {-600, 33, "-60.2 dB", "-59.9 dB"},
        // Digital silence settles to 0 or 1 in the conditioner: quiet at -90.
        {-900, 2, "-90.3 dB", "-84.3 dB"},
        {-455, 174, "-45.5 dB", "-45.5 dB"},
        {-100, 10363, "-10.0 dB", "-10.0 dB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LeastPeakHeard(c.tenths), c.heard) << c.tenths;
        EXPECT_STREQ(FormatLevel({c.heard - 1, 0}), c.quiet) << c.tenths;
        EXPECT_STREQ(FormatLevel({c.heard, 0}), c.loud) << c.tenths;
    }
}

// Recording time at the rate's 4 bytes a frame, in whole minutes rounded
// down, however large the disk.
TEST(MinutesOfRecordingLeft, Minutes) {
    struct {
        uint64_t freeBytes;
        uint32_t rate;
        uint32_t minutes;
    } cases[] = {
        {0, 44100, 0},
        {44100 * 4 * 60 - 1, 44100, 0},
        {44100 * 4 * 60, 44100, 1},
        {uint64_t{44100} * 4 * 60 * 52 + 44100 * 4 * 59, 44100, 52},
        {uint64_t{8000} * 4 * 60 * 60, 8000, 60},
        {uint64_t{1} << 40, 44100, 103884},
        {UINT64_MAX, 8000, UINT32_MAX},
        {1000000, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MinutesOfRecordingLeft(c.freeBytes, c.rate), c.minutes)
            << c.freeBytes << " bytes at " << c.rate << " Hz";
    }
}

} // namespace
