// The wall clock beside the audio: a device whose clock runs off the PC's,
// its blocks arriving late by chance and read on GetTickCount's coarse
// clock, marked at each whole hour within 50 ms of when the sample was
// captured; the PC's clock set, its offset changed, audio lost.
#include "recorder/wall_clock.h"

#include "archive/wav_header.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// 2026-12-14T05:10:00Z.
constexpr int64_t START_UTC = 1797225000000;
constexpr int64_t HOUR = 3600000;

// A device and the PC it records on, in true time (ms since the start).
struct Bench {
    uint32_t rate;
    int32_t ppm;
    WallClock clock;
    double now;       // the PC's true time
    uint64_t frames;  // frames the device captured
    double firstAt;   // when it captured its first frame
    int64_t wallStep; // the PC's clock set by this much so far
    int32_t offset;
    uint32_t seed;
    // Once the PC's clock reads `changeAt`, it is set by `changeStep` and
    // its offset becomes `changeOffset`.
    int64_t changeAt;
    int64_t changeStep;
    int32_t changeOffset;
};

// A mark, and when its sample was truly captured, on the PC's wall clock
// as set then; the block that carried it.
struct Placed {
    ClockMark mark;
    int64_t trueUtc;
    uint64_t block;
};

double FramesPerMs(const Bench& bench) {
    return bench.rate * (1.0 + bench.ppm / 1e6) / 1000.0;
}

Bench BenchOf(uint32_t rate, int32_t ppm) {
    Bench bench = {};
    bench.rate = rate;
    bench.ppm = ppm;
    bench.offset = 60;
    bench.seed = 12345;
    bench.changeAt = INT64_MAX;
    StartWallClock(bench.clock, rate);
    return bench;
}

uint32_t Chance(Bench& bench, uint32_t most) {
    bench.seed = bench.seed * 1103515245u + 12345u;
    return (bench.seed >> 8) % (most + 1);
}

// GetTickCount: 15.625 ms steps, wrapping an hour and a half in.
uint32_t TickAt(double ms) {
    return 0xFFFFFFFFu - 5400000u + static_cast<uint32_t>(std::floor(ms / 15.625) * 15.625);
}

// The device delivers blocks for `ms` of true time, each arriving late by
// up to 20 ms and one in ten by up to 400 ms; `stored` or not. The marks
// each made, with the truth.
void Record(Bench& bench, double ms, std::vector<Placed>& placed, bool stored = true) {
    const double until = bench.now + ms;
    while (bench.now < until) {
        bench.frames += FRAMES_PER_BLOCK;
        const double filled = bench.firstAt + bench.frames / FramesPerMs(bench);
        const double late =
            2 + Chance(bench, 20) + (Chance(bench, 9) == 0 ? Chance(bench, 400) : 0);
        const double handled = filled + late + Chance(bench, 30);
        bench.now = handled;
        if (START_UTC + bench.wallStep + static_cast<int64_t>(handled) >= bench.changeAt) {
            bench.wallStep += bench.changeStep;
            bench.offset = bench.changeOffset;
            bench.changeAt = INT64_MAX;
        }
        const WallReading reading = {START_UTC + bench.wallStep + static_cast<int64_t>(handled),
                                     TickAt(handled), bench.offset};
        ClockMarks marks = {};
        TimeBlock(bench.clock, FRAMES_PER_BLOCK, stored, TickAt(filled + late), reading, marks);
        for (int n = 0; n < marks.count; n++) {
            const double frame = static_cast<double>(bench.frames - marks.marks[n].framesBack);
            const double captured = bench.firstAt + frame / FramesPerMs(bench);
            placed.push_back({marks.marks[n], START_UTC + bench.wallStep + std::llround(captured),
                              bench.frames / FRAMES_PER_BLOCK});
        }
    }
}

// The device stops for `ms`: no frames, and the next begin that much later.
void Stall(Bench& bench, double ms) {
    bench.firstAt += ms;
    bench.now += ms;
    BreakWallClock(bench.clock);
}

int64_t UtcOf(const LocalTime& time) {
    // Days from the civil date, the inverse of LocalTimeOf's.
    const int64_t year = time.year - (time.month <= 2);
    const int64_t era = year / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear =
        (153 * (time.month + (time.month > 2 ? -3 : 9)) + 2) / 5 + time.day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const int64_t days = era * 146097 + dayOfEra - 719468;
    return days * 86400000 + time.hour * HOUR + time.minute * 60000 + time.second * 1000 +
           time.millisecond - int64_t{time.offsetMinutes} * 60000;
}

// How far each wall-clock mark stands from the sample captured at its time.
int64_t WorstError(const std::vector<Placed>& placed, int* count = nullptr) {
    int64_t worst = 0;
    int marks = 0;
    for (const Placed& each : placed) {
        if (each.mark.kind == LABEL_WALL_CLOCK) {
            worst = std::max(worst, std::abs(UtcOf(each.mark.when) - each.trueUtc));
            marks++;
        }
    }
    if (count != nullptr) {
        *count = marks;
    }
    return worst;
}

// Every whole hour, at any drift up to 1000 ppm either way, at both ends of
// the rates: the mark within 50 ms of its sample, a whole hour of local
// time to the millisecond, the drift measured and, past 0.1 %, told once.
TEST(WallClock, HourMarksStandAtTheirSampleAtAnyDrift) {
    const struct {
        uint32_t rate;
        int32_t ppm;
    } rows[] = {{44100, 0}, {44100, 100}, {44100, -100}, {44100, 1000}, {44100, -1000},
                {8000, 0},  {8000, 1000}, {8000, -1000}, {44100, 1500}, {8000, -8000}};
    for (const auto& row : rows) {
        Bench bench = BenchOf(row.rate, row.ppm);
        std::vector<Placed> placed;
        Record(bench, 3 * HOUR, placed);
        int marks = 0;
        const int64_t worst = WorstError(placed, &marks);
        printf("%u Hz, %+d ppm: worst mark %lld ms off\n", row.rate, row.ppm,
               static_cast<long long>(worst));
        EXPECT_EQ(marks, 3) << row.rate << " " << row.ppm;
        EXPECT_LE(worst, 50) << row.rate << " " << row.ppm;
        for (const Placed& each : placed) {
            if (each.mark.kind == LABEL_WALL_CLOCK) {
                EXPECT_EQ(UtcOf(each.mark.when) % HOUR, 0)
                    << FormatLocalTime(each.mark.when, true).text;
                EXPECT_EQ(each.mark.when.offsetMinutes, 60);
            }
        }
        const ClockFacts device = DeviceClock(bench.clock);
        EXPECT_TRUE(device.measured);
        EXPECT_NEAR(device.ppm, row.ppm, 20) << row.rate;
        const auto told = std::count_if(placed.begin(), placed.end(), [](const Placed& each) {
            return each.mark.kind == LABEL_DEVICE_CLOCK;
        });
        // At 0.1 % itself, either is right.
        if (std::abs(row.ppm) != CLOCK_TOLD_PPM) {
            EXPECT_EQ(told, std::abs(row.ppm) > CLOCK_TOLD_PPM ? 1 : 0) << row.ppm;
        }
    }
}

// An hour that strikes in the first minutes, before the points are enough
// to fit the device's rate, the first block's own included: still within
// 50 ms of its sample, drifting either way.
TEST(WallClock, HourEarlyInARecordingStandsAtItsSample) {
    for (const uint32_t rate : {44100u, 8000u}) {
        for (const int32_t ppm : {0, 1000, -1000}) {
            for (const int64_t in : {300, 10000, 90000, 150000}) {
                Bench bench = BenchOf(rate, ppm);
                // The first hour, 50 minutes after the start, brought near.
                bench.wallStep = 50 * 60000 - in;
                std::vector<Placed> placed;
                Record(bench, 4 * 60000, placed);
                int marks = 0;
                const int64_t worst = WorstError(placed, &marks);
                printf("%u Hz, %+d ppm, hour %lld s in: mark %lld ms off\n", rate, ppm,
                       static_cast<long long>(in / 1000), static_cast<long long>(worst));
                EXPECT_EQ(marks, 1) << rate << " Hz, " << ppm << " ppm, " << in << " ms in";
                EXPECT_LE(worst, 50) << rate << " Hz, " << ppm << " ppm, " << in << " ms in";
            }
        }
    }
}

// The PC's clock set forward, then back; the offset moved by summer time
// and by a time zone half an hour off, by hand between two readings: a
// step marked at the end of the block that noticed it, an offset change at
// the sample captured when it was noticed, each with the time at its
// sample; the hours after it follow the clock as it is now.
TEST(WallClock, StepsAndOffsetChangesAreMarkedAndFollowed) {
    const struct {
        int64_t step;
        int32_t offset;
        LabelKind kind;
        int64_t told;
    } rows[] = {{30000, 60, LABEL_CLOCK_STEP, 30000},
                {-90000, 60, LABEL_CLOCK_STEP, -90000},
                {0, 120, LABEL_OFFSET_CHANGE, 60},
                {0, 330, LABEL_OFFSET_CHANGE, 60}};
    for (const auto& row : rows) {
        Bench bench = BenchOf(44100, 300);
        std::vector<Placed> placed;
        Record(bench, 1.5 * HOUR, placed);
        bench.wallStep += row.step;
        bench.offset = row.offset;
        const size_t before = placed.size();
        Record(bench, 2 * HOUR, placed);
        ASSERT_GT(placed.size(), before);
        const ClockMark& mark = placed[before].mark;
        EXPECT_EQ(mark.kind, row.kind);
        EXPECT_LE(std::abs(UtcOf(mark.when) - placed[before].trueUtc), 50) << row.offset;
        if (row.kind == LABEL_CLOCK_STEP) {
            EXPECT_EQ(mark.framesBack, 0u);
            EXPECT_NEAR(static_cast<double>(mark.clock.stepMs), static_cast<double>(row.told), 40);
        } else {
            EXPECT_EQ(mark.clock.oldOffsetMinutes, row.told);
            EXPECT_EQ(mark.when.offsetMinutes, row.offset);
        }
        int marks = 0;
        EXPECT_LE(WorstError(placed, &marks), 50) << row.step << " " << row.offset;
        EXPECT_EQ(marks, 3) << row.step << " " << row.offset;
        for (size_t n = before + 1; n < placed.size(); n++) {
            EXPECT_EQ((UtcOf(placed[n].mark.when) + row.offset * 60000) % HOUR, 0);
        }
    }
}

// The marks as a reader takes them: each hour and offset change with its
// time, a step only by its way (its length is measured).
std::vector<std::string> Told(const std::vector<Placed>& placed) {
    std::vector<std::string> told;
    for (const Placed& each : placed) {
        const ClockMark& mark = each.mark;
        if (mark.kind == LABEL_WALL_CLOCK) {
            told.push_back(std::string("Wall clock ") + FormatLocalTime(mark.when, true).text);
        } else if (mark.kind == LABEL_OFFSET_CHANGE) {
            told.push_back("Offset was " + std::to_string(mark.clock.oldOffsetMinutes) + ", now " +
                           FormatLocalTime(mark.when, true).text);
        } else if (mark.kind == LABEL_CLOCK_STEP) {
            told.push_back(mark.clock.stepMs > 0 ? "Set forward" : "Set back");
        }
    }
    return told;
}

// A time zone chosen by hand twice, the second time before the sample of
// the first change was stored: both changes marked, each at its sample and
// in its turn, and the hours after them at the last offset.
TEST(WallClock, OffsetChangedAgainBeforeItsSampleIsStored) {
    Bench bench = BenchOf(44100, 0);
    std::vector<Placed> placed;
    Record(bench, 1.5 * HOUR, placed);
    const size_t before = placed.size();
    bench.offset = 120;
    Record(bench, 1, placed);
    bench.offset = 330;
    Record(bench, HOUR, placed);
    ASSERT_EQ(placed.size(), before + 3);
    EXPECT_EQ(placed[before].mark.kind, LABEL_OFFSET_CHANGE);
    EXPECT_EQ(placed[before].mark.clock.oldOffsetMinutes, 60);
    EXPECT_EQ(placed[before].mark.when.offsetMinutes, 120);
    EXPECT_EQ(placed[before + 1].mark.kind, LABEL_OFFSET_CHANGE);
    EXPECT_EQ(placed[before + 1].mark.clock.oldOffsetMinutes, 120);
    EXPECT_EQ(placed[before + 1].mark.when.offsetMinutes, 330);
    EXPECT_EQ(Told({placed[before + 2]})[0], "Wall clock 2026-12-14T13:00:00.000+05:30");
    for (size_t n = before; n < placed.size(); n++) {
        EXPECT_LE(std::abs(UtcOf(placed[n].mark.when) - placed[n].trueUtc), 50) << n;
    }
}

// Summer time begun and ended in the UK, and the PC's clock set across an
// hour: each whole hour the clock shows is marked once at its sample with
// the offset it was shown at (02:00 at once when 01:00 becomes 02:00; 01:00
// twice when 02:00 becomes 01:00, once at each offset; an hour the clock
// was set back over, again), none it jumped over; an offset change stands
// at the sample captured at the change, a step where it was noticed, each
// with the time at its own sample.
TEST(WallClock, SummerTimeAndStepsMarkEveryHourTheClockShows) {
    // 2027-03-28T01:00Z and 2027-10-31T01:00Z, summer time's start and end.
    constexpr int64_t SPRING = 1806195600000;
    constexpr int64_t AUTUMN = 1824944400000;
    const struct {
        const char* name;
        int64_t startUtc;
        int32_t offset;
        int64_t changeAt;
        int64_t step;
        int32_t changeOffset;
        std::vector<std::string> told;
    } rows[] = {
        {"spring forward",
         SPRING - 80 * 60000,
         0,
         SPRING,
         0,
         60,
         {"Wall clock 2027-03-28T00:00:00.000+00:00",
          "Offset was 0, now 2027-03-28T02:00:00.000+01:00",
          "Wall clock 2027-03-28T02:00:00.000+01:00", "Wall clock 2027-03-28T03:00:00.000+01:00"}},
        {"fall back",
         AUTUMN - 80 * 60000,
         60,
         AUTUMN,
         0,
         0,
         {"Wall clock 2027-10-31T01:00:00.000+01:00",
          "Offset was 60, now 2027-10-31T01:00:00.000+00:00",
          "Wall clock 2027-10-31T01:00:00.000+00:00", "Wall clock 2027-10-31T02:00:00.000+00:00"}},
        // 06:59:50 set to 07:00:20, 07:00:20 set to 06:59:50.
        {"set forward over an hour",
         START_UTC,
         60,
         START_UTC + 49 * 60000 + 50000,
         30000,
         60,
         {"Set forward", "Wall clock 2026-12-14T08:00:00.000+01:00"}},
        {"set back over an hour",
         START_UTC,
         60,
         START_UTC + 50 * 60000 + 20000,
         -30000,
         60,
         {"Wall clock 2026-12-14T07:00:00.000+01:00", "Set back",
          "Wall clock 2026-12-14T07:00:00.000+01:00", "Wall clock 2026-12-14T08:00:00.000+01:00"}},
    };
    for (const auto& row : rows) {
        Bench bench = BenchOf(44100, 300);
        bench.wallStep = row.startUtc - START_UTC;
        bench.offset = row.offset;
        bench.changeAt = row.changeAt;
        bench.changeStep = row.step;
        bench.changeOffset = row.changeOffset;
        std::vector<Placed> placed;
        Record(bench, 2.5 * HOUR, placed);
        EXPECT_EQ(Told(placed), row.told) << row.name;
        for (const Placed& each : placed) {
            EXPECT_LE(std::abs(UtcOf(each.mark.when) - each.trueUtc), 50)
                << row.name << ": " << Told({each})[0];
        }
    }
}

// An hour that strikes in audio not stored (the queue full) or not
// captured (a stall) is marked where the stored audio begins again, with
// the time that was then.
TEST(WallClock, HourInAudioLostIsMarkedWhereTheAudioResumes) {
    for (const bool stall : {false, true}) {
        Bench bench = BenchOf(8000, -400);
        std::vector<Placed> placed;
        Record(bench, 45 * 60000, placed);
        if (stall) {
            Stall(bench, 10 * 60000);
            Record(bench, 60000, placed);
        } else {
            Record(bench, 5 * 60000, placed, false);
        }
        Record(bench, 30 * 60000, placed);
        int marks = 0;
        EXPECT_LE(WorstError(placed, &marks), 50) << stall;
        ASSERT_EQ(marks, 1) << stall;
        EXPECT_NE(UtcOf(placed[0].mark.when) % HOUR, 0)
            << FormatLocalTime(placed[0].mark.when, true).text;
    }
}

// More marks due in one block than it carries: audio lost across the start
// of summer time while the device's clock, 0.15 % fast, was measured, and
// the PC's clock set as the audio comes back. The step, the offset change
// and the hour (both where the audio begins again, with the time then)
// fill the block; the device's clock comes with the next.
TEST(WallClock, MarksPastWhatABlockCarriesWaitForTheNext) {
    constexpr int64_t SPRING = 1806195600000; // 2027-03-28T01:00Z
    Bench bench = BenchOf(44100, 1500);
    bench.wallStep = SPRING - 3 * 60000 - START_UTC;
    bench.offset = 0;
    bench.changeAt = SPRING;
    bench.changeOffset = 0;
    std::vector<Placed> placed;
    Record(bench, 60000, placed);
    bench.changeOffset = 60;
    Record(bench, 12 * 60000, placed, false);
    ASSERT_TRUE(placed.empty());
    bench.changeAt = START_UTC + bench.wallStep + static_cast<int64_t>(bench.now) + 1;
    bench.changeStep = 5000;
    Record(bench, 5 * 60000, placed);
    ASSERT_EQ(placed.size(), 4u);
    const LabelKind kinds[] = {LABEL_CLOCK_STEP, LABEL_OFFSET_CHANGE, LABEL_WALL_CLOCK,
                               LABEL_DEVICE_CLOCK};
    for (size_t n = 0; n < placed.size(); n++) {
        EXPECT_EQ(placed[n].mark.kind, kinds[n]) << n;
        // Each carried by the block of the first, but the one past the limit.
        EXPECT_EQ(placed[n].block, placed[0].block + n / CLOCK_MARKS_MOST) << n;
    }
    for (size_t n = 0; n < 3; n++) {
        EXPECT_LE(std::abs(UtcOf(placed[n].mark.when) - placed[n].trueUtc), 50) << n;
        EXPECT_EQ(placed[n].mark.when.offsetMinutes, 60) << n;
    }
    const auto first = std::count_if(placed.begin(), placed.end(), [&placed](const Placed& each) {
        return each.block == placed[0].block;
    });
    EXPECT_EQ(first, CLOCK_MARKS_MOST);
    EXPECT_EQ(placed[1].mark.framesBack, placed[2].mark.framesBack);
    EXPECT_EQ(placed[1].mark.clock.oldOffsetMinutes, 0);
}

TEST(WallClock, LocalTimeOfCivilDates) {
    const struct {
        int64_t utc;
        int32_t offset;
        const char* text;
    } rows[] = {{0, 0, "1970-01-01T00:00:00.000+00:00"},
                {951782400000, 0, "2000-02-29T00:00:00.000+00:00"},
                {START_UTC, 60, "2026-12-14T06:10:00.000+01:00"},
                {START_UTC + 123, -330, "2026-12-13T23:40:00.123-05:30"},
                {4107542399999, 0, "2100-02-28T23:59:59.999+00:00"}};
    for (const auto& row : rows) {
        EXPECT_STREQ(FormatLocalTime(LocalTimeOf(row.utc, row.offset), true).text, row.text);
    }
}

} // namespace
