// The texts the signal's figures are shown in: levels, clipping, elapsed
// time, the caption, and the minutes a disk holds.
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

// The most urgent news wins; the others are told together. Lost time is
// rounded to the nearest tenth.
TEST(FormatCaption, Texts) {
    struct {
        CaptionFacts facts;
        const char* text;
    } cases[] = {
        {{false, 0, false, 0, 0, false, 0, false, false, false, 0, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell"},
        {{false, 0, false, 1, 2560, false, 0, false, false, false, 0, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell - 1 gap, 2.6 s lost"},
        {{false, 0, false, 2, 2549, false, 0, false, false, false, 0, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell - 2 gaps, 2.5 s lost"},
        {{false, 0, false, 1, 20, false, 0, false, false, false, 0, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell - 1 gap, 0.0 s lost"},
        {{false, 0, false, 3, 4294967295u, false, 0, false, false, false, 0, nullptr, false, 0,
          false, 0, false, 0},
         "Harkwell - 3 gaps, 4294967.3 s lost"},
        {{false, 0, true, 0, 0, false, 0, false, false, false, 0, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell - monitoring, nothing is stored"},
        {{false, 0, true, 1, 900, true, 3, true, false, false, 0, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell - monitoring, nothing is stored"},
        {{true, 14, false, 0, 0, false, 0, false, false, false, 0, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell - no audio for 14 s"},
        {{true, 2, true, 5, 100, true, 0, false, true, false, 0, nullptr, false, 0, false, 0, false,
          0},
         "Harkwell - no audio for 2 s"},
        {{false, 0, false, 0, 0, true, 52, false, false, false, 0, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell - disk full in 52 min"},
        {{false, 0, false, 0, 0, true, 0, false, false, false, 0, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell - disk full in 0 min"},
        {{false, 0, false, 1, 2560, true, 9, false, false, false, 0, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell - 1 gap, 2.6 s lost, disk full in 9 min"},
        {{false, 0, false, 0, 0, false, 0, true, false, false, 0, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell - timeline not kept: its file cannot be written"},
        {{false, 0, false, 0, 0, false, 0, false, true, false, 0, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell - timeline not kept: its file name is taken"},
        {{false, 0, false, 12, 123456, true, 59, true, false, false, 0, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell - 12 gaps, 123.5 s lost, disk full in 59 min, timeline not kept: its file "
         "cannot be written"},
        {{false, 0, false, 0, 0, false, 0, false, false, true, 14, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell - input lost for 14 s"},
        {{true, 9, true, 2, 300, true, 5, true, false, true, 0, nullptr, false, 0, false, 0, false,
          0},
         "Harkwell - input lost for 0 s"},
        // Waiting for the device is no loss, nor silence.
        {{false, 0, false, 0, 0, false, 0, false, false, false, 0, "Line In (USB Audio)", false, 0,
          false, 0, false, 0},
         "Harkwell - waiting for Line In (USB Audio)"},
        {{true, 3, true, 1, 100, true, 5, true, false, false, 0,
          "\xD0\x9C\xD0\xB8\xD0\xBA 100% (USB)", false, 0, false, 0, false, 0},
         "Harkwell - waiting for \xD0\x9C\xD0\xB8\xD0\xBA 100% (USB)"},
        // A silence under way: seconds under a minute, then minutes, then hours
        // and minutes; before the other notes, even while monitoring, and
        // under the alarms that say no audio comes at all.
        {{false, 0, false, 0, 0, false, 0, false, false, false, 0, nullptr, true, 59, false, 0,
          false, 0},
         "Harkwell - silent for 59 s"},
        {{false, 0, false, 0, 0, false, 0, false, false, false, 0, nullptr, true, 60, false, 0,
          false, 0},
         "Harkwell - silent for 1 min"},
        {{false, 0, false, 0, 0, false, 0, false, false, false, 0, nullptr, true, 479, false, 0,
          false, 0},
         "Harkwell - silent for 7 min"},
        {{false, 0, false, 0, 0, false, 0, false, false, false, 0, nullptr, true, 3599, false, 0,
          false, 0},
         "Harkwell - silent for 59 min"},
        {{false, 0, false, 0, 0, false, 0, false, false, false, 0, nullptr, true, 3600, false, 0,
          false, 0},
         "Harkwell - silent for 1 h"},
        {{false, 0, false, 0, 0, false, 0, false, false, false, 0, nullptr, true, 33179, false, 0,
          false, 0},
         "Harkwell - silent for 9 h 12 min"},
        {{false, 0, false, 1, 2560, true, 9, true, false, false, 0, nullptr, true, 420, false, 0,
          false, 0},
         "Harkwell - silent for 7 min, 1 gap, 2.6 s lost, disk full in 9 min, timeline not "
         "kept: its file cannot be written"},
        {{false, 0, true, 1, 900, true, 3, true, false, false, 0, nullptr, true, 150, false, 0,
          false, 0},
         "Harkwell - monitoring, nothing is stored, silent for 2 min"},
        {{true, 2, false, 0, 0, false, 0, false, false, false, 0, nullptr, true, 90, false, 0,
          false, 0},
         "Harkwell - no audio for 2 s"},
        {{false, 0, false, 0, 0, false, 0, false, false, true, 3, nullptr, true, 90, false, 0,
          false, 0},
         "Harkwell - input lost for 3 s"},
        // The writer behind a slow disk, and the save after Stop.
        {{false, 0, false, 0, 0, false, 0, false, false, false, 0, nullptr, false, 0, true, 24,
          false, 0},
         "Harkwell - disk slow, 24 s of audio waiting"},
        {{false, 0, false, 1, 2560, true, 9, false, false, false, 0, nullptr, false, 0, true, 61,
          false, 0},
         "Harkwell - 1 gap, 2.6 s lost, disk slow, 61 s of audio waiting, disk full in 9 min"},
        {{false, 0, false, 1, 2560, false, 0, false, false, false, 0, nullptr, true, 420, false, 0,
          true, 12},
         "Harkwell - silent for 7 min, 1 gap, 2.6 s lost, saving, 12 s of audio to write"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(FormatCaption(c.facts), c.text);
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
