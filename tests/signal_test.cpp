#include "signal/signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <tuple>

namespace {

StereoBlock gBlock;

void FillBlock(int16_t left, int16_t right) {
    for (StereoFrame& frame : gBlock.frames) {
        frame = {left, right};
    }
}

// Independent model of one channel: 64-bit arithmetic and explicit floor
// division, so a wrapped product or a truncating shift in the conditioner
// shows up as a difference.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

struct ModelChannel {
    int64_t acc = 0;
    int32_t peak = 0;
    int32_t clips = 0;

    int16_t Step(int16_t x) {
        acc += FloorDiv(int64_t{x} * 32768 - acc, 4096);
        int64_t y = x - FloorDiv(acc, 32768);
        if (y < -32768 || y > 32767) {
            clips++;
            y = y < 0 ? -32768 : 32767;
        }
        peak = std::max<int32_t>(peak, y < 0 ? static_cast<int32_t>(-y) : static_cast<int32_t>(y));
        return static_cast<int16_t>(y);
    }
};

// Each form of the conditioner must give the very same samples and stats,
// and ConditionBlock whichever form it chose.
struct ConditionForm {
    const char* name;
    StereoStats (*condition)(StereoBlock& block, DcTracker& leftTracker, DcTracker& rightTracker);
};

const ConditionForm FORMS[] = {
    {"Sse2", ConditionBlockSse2},
    {"Portable", ConditionBlockPortable},
    {"Chosen", ConditionBlock},
};

void PrintTo(const ConditionForm& form, std::ostream* out) {
    *out << form.name;
}

// Called from SetUp, a skip keeps the test body from running.
void SkipWhereUnavailable(const ConditionForm& form) {
    if (form.condition == ConditionBlockSse2 && !ProcessorHasSse2()) {
        GTEST_SKIP() << "this processor has no SSE2";
    }
}

class Conditioning : public testing::TestWithParam<ConditionForm> {
  protected:
    void SetUp() override {
        SkipWhereUnavailable(GetParam());
    }

    StereoStats Condition(DcTracker& left, DcTracker& right) {
        return GetParam().condition(gBlock, left, right);
    }
};

INSTANTIATE_TEST_SUITE_P(Forms, Conditioning, testing::ValuesIn(FORMS),
                         [](const testing::TestParamInfo<ConditionForm>& param) {
                             return param.param.name;
                         });

TEST_P(Conditioning, SilenceFromRestStaysSilent) {
    FillBlock(0, 0);
    DcTracker left = 0, right = 0;
    StereoStats stats = Condition(left, right);
    EXPECT_EQ(stats.left.peak, 0);
    EXPECT_EQ(stats.right.peak, 0);
    EXPECT_EQ(stats.left.clips, 0);
    EXPECT_EQ(stats.right.clips, 0);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 0);
    for (const StereoFrame& frame : gBlock.frames) {
        ASSERT_EQ(frame.left, 0);
        ASSERT_EQ(frame.right, 0);
    }
}

// The floored shifts make positive and negative inputs settle differently:
// 1000 passes unchanged at first, -1000 comes out one nearer zero.
TEST_P(Conditioning, FirstSamplesFromRest) {
    FillBlock(1000, -1000);
    DcTracker left = 0, right = 0;
    Condition(left, right);
    const int16_t expectLeft[] = {1000, 1000, 1000, 1000, 999};
    const int16_t expectRight[] = {-999, -999, -999, -999, -998};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(gBlock.frames[i].left, expectLeft[i]) << "frame " << i;
        EXPECT_EQ(gBlock.frames[i].right, expectRight[i]) << "frame " << i;
    }
}

struct SettleCase {
    const char* name;
    int16_t before;
    int16_t after;
    DcTracker tracker;
    int16_t output;
    int32_t peak;
};

void PrintTo(const SettleCase& c, std::ostream* out) {
    *out << c.name;
}

class Settling : public testing::TestWithParam<std::tuple<ConditionForm, SettleCase>> {
  protected:
    void SetUp() override {
        SkipWhereUnavailable(std::get<0>(GetParam()));
    }
};

// Several blocks of one constant, then several of another: where the tracker
// comes to rest and what the output settles at.
TEST_P(Settling, ComesToRest) {
    const auto& [form, c] = GetParam();
    DcTracker left = 0, right = 0;
    StereoStats stats = {};
    for (int i = 0; i < 8; i++) {
        FillBlock(c.before, c.before);
        form.condition(gBlock, left, right);
    }
    for (int i = 0; i < 8; i++) {
        FillBlock(c.after, c.after);
        stats = form.condition(gBlock, left, right);
    }
    EXPECT_EQ(left, c.tracker);
    EXPECT_EQ(right, c.tracker);
    EXPECT_EQ(gBlock.frames[FRAMES_PER_BLOCK - 1].left, c.output);
    EXPECT_EQ(stats.left.peak, c.peak);
    EXPECT_EQ(stats.right.peak, c.peak);
}

const SettleCase SETTLE_CASES[] = {
    {"RunOf1000", 1000, 1000, 1000 * 32768 - 4095, 1, 1},
    {"SilenceAfter1000", 1000, 0, 0, 0, 0},
    {"SilenceAfterMinus1000", -1000, 0, -4095, 1, 1},
    {"RunOfMinus32768", -32768, -32768, -1073741824, 0, 0},
    {"FullScaleAfterMinus32768", -32768, 32767, 32767 * 32768 - 4095, 1, 1},
};

INSTANTIATE_TEST_SUITE_P(
    Forms, Settling, testing::Combine(testing::ValuesIn(FORMS), testing::ValuesIn(SETTLE_CASES)),
    [](const testing::TestParamInfo<Settling::ParamType>& param) {
        return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name;
    });

TEST_P(Conditioning, TrackerAboveOrJustBelowConstantInput) {
    struct {
        DcTracker start;
        DcTracker rest;
        int16_t output;
    } cases[] = {
        {1000 * 32768, 1000 * 32768, 0},          // equal: stays, output 0 throughout
        {1000 * 32768 + 123456, 1000 * 32768, 0}, // above: falls to equality
        {1000 * 32768 - 1, 1000 * 32768 - 1, 1},  // 1 below: does not move
        {1000 * 32768 - 4095, 1000 * 32768 - 4095, 1},
    };
    for (const auto& c : cases) {
        FillBlock(1000, 1000);
        DcTracker left = c.start, right = c.start;
        Condition(left, right);
        EXPECT_EQ(left, c.rest) << "start " << c.start;
        EXPECT_EQ(gBlock.frames[FRAMES_PER_BLOCK - 1].left, c.output) << "start " << c.start;
    }
}

TEST_P(Conditioning, FullScaleStepIsLimitedAndCounted) {
    DcTracker left = -1073741824, right = 0;
    FillBlock(0, 0);
    gBlock.frames[0] = {32767, 0};
    StereoStats stats = Condition(left, right);
    EXPECT_EQ(gBlock.frames[0].left, 32767); // filtered value 65520
    EXPECT_EQ(stats.left.clips, 1);
    EXPECT_EQ(stats.left.peak, 32767);
    EXPECT_EQ(stats.right.clips, 0);
}

TEST_P(Conditioning, MostNegativeOutputHasPeak32768) {
    // From rest, -32768 comes out as -32760; from a tracker settled on full
    // scale it is limited to -32768.
    FillBlock(-32768, -32768);
    DcTracker left = 32767 * 32768 - 4095, right = 0;
    StereoStats stats = Condition(left, right);
    EXPECT_EQ(gBlock.frames[0].left, -32768);
    EXPECT_EQ(gBlock.frames[0].right, -32760);
    EXPECT_EQ(stats.left.peak, 32768);
    EXPECT_GT(stats.left.clips, 0);
}

// Blocks of random full-range audio and of alternating extremes, carried
// across blocks, agree sample for sample with the 64-bit model (and run clean
// under the undefined-behaviour sanitizer).
TEST_P(Conditioning, MatchesModelOnFullRangeInput) {
    std::mt19937 random(20261211);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    ModelChannel modelLeft, modelRight;
    DcTracker left = 0, right = 0;
    static StereoBlock input;
    for (int block = 0; block < 24; block++) {
        for (uint32_t i = 0; i < FRAMES_PER_BLOCK; i++) {
            int16_t l, r;
            switch (block % 4) {
            case 0:
                l = static_cast<int16_t>(sample(random));
                r = static_cast<int16_t>(sample(random));
                break;
            case 1:
                l = (i & 1) ? 32767 : -32768;
                r = (i & 1) ? -32768 : 32767;
                break;
            case 2:
                l = (i / 2048) & 1 ? 32767 : -32768; // long square wave
                r = -32768;
                break;
            default:
                l = 32767;
                r = static_cast<int16_t>((i & 1) ? sample(random) : -32768);
                break;
            }
            input.frames[i] = {l, r};
        }
        gBlock = input;
        modelLeft.peak = modelLeft.clips = modelRight.peak = modelRight.clips = 0;
        StereoStats stats = Condition(left, right);
        for (uint32_t i = 0; i < FRAMES_PER_BLOCK; i++) {
            ASSERT_EQ(gBlock.frames[i].left, modelLeft.Step(input.frames[i].left))
                << "block " << block << " frame " << i;
            ASSERT_EQ(gBlock.frames[i].right, modelRight.Step(input.frames[i].right))
                << "block " << block << " frame " << i;
        }
        ASSERT_EQ(left, modelLeft.acc);
        ASSERT_EQ(right, modelRight.acc);
        ASSERT_EQ(stats.left.peak, modelLeft.peak);
        ASSERT_EQ(stats.right.peak, modelRight.peak);
        ASSERT_EQ(stats.left.clips, modelLeft.clips);
        ASSERT_EQ(stats.right.clips, modelRight.clips);
        ASSERT_GE(left, -1073741824);
        ASSERT_LE(left, 1073709056);
    }
}

// The last of a recording, cut short: its frames are conditioned exactly as
// a whole block's first frames would be, the trackers carry on from them,
// and the frames after them are left as they are.
TEST(ConditionFrames, PartOfABlockIsConditionedAsTheBlockWouldBe) {
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    StereoBlock input;
    for (StereoFrame& frame : input.frames) {
        frame = {static_cast<int16_t>(sample(random)), static_cast<int16_t>(sample(random))};
    }
    for (const uint32_t frames : {0u, 1u, 7u, 12345u, FRAMES_PER_BLOCK}) {
        StereoBlock whole = input;
        DcTracker wholeLeft = 1000, wholeRight = -1000;
        ModelChannel modelLeft, modelRight;
        modelLeft.acc = wholeLeft;
        modelRight.acc = wholeRight;
        for (uint32_t i = 0; i < frames; i++) {
            whole.frames[i] = {modelLeft.Step(input.frames[i].left),
                               modelRight.Step(input.frames[i].right)};
        }
        gBlock = input;
        DcTracker left = 1000, right = -1000;
        const StereoStats stats = ConditionFrames(gBlock, frames, left, right);
        EXPECT_EQ(memcmp(&gBlock, &whole, sizeof whole), 0) << frames;
        EXPECT_EQ(left, modelLeft.acc) << frames;
        EXPECT_EQ(right, modelRight.acc) << frames;
        EXPECT_EQ(stats.left.peak, modelLeft.peak) << frames;
        EXPECT_EQ(stats.right.clips, modelRight.clips) << frames;
    }
}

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
