// The conditioner: each channel's DC offset removed, limited, and its peak
// and clipping counted, the same in every form and on every build.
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

} // namespace
