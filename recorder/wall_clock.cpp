// The marks the line of capture places: each whole hour of local time the
// clock shows, the PC's clock set, its UTC offset changed, the device's
// clock told.
#include "wall_clock.h"

#include "wall_clock_line.h"

#include <cmath>

namespace {

constexpr int64_t MINUTE_MS = 60000;
constexpr int64_t HOUR_MS = 3600000;
constexpr int64_t DAY_MS = 24 * HOUR_MS;

// The first whole hour of local time at `offsetMinutes` after `utcMs`, in
// UTC.
int64_t NextHourAt(int64_t utcMs, int32_t offsetMinutes) {
    const int64_t local = utcMs + int64_t{offsetMinutes} * 60000;
    const int64_t hour = (local / HOUR_MS + 1) * HOUR_MS;
    return hour - int64_t{offsetMinutes} * 60000;
}

// The offset the clock shows at `utcMs`: from an offset change on, the new
// one.
int32_t OffsetAt(const WallClock& clock, int64_t utcMs) {
    return clock.change.waiting && utcMs < clock.change.utcMs ? clock.change.fromMinutes
                                                              : clock.offsetMinutes;
}

// The first whole hour the clock shows after `utcMs`, in UTC. Across an
// offset change, an hour of the old offset at or past the change is never
// shown: the first one from the change on is of the new offset. So when
// 01:00 becomes 02:00, 02:00 is shown at the change itself; when 02:00
// becomes 01:00, 01:00 is shown again, an hour after the first.
int64_t HourAfter(const WallClock& clock, int64_t utcMs) {
    if (clock.change.waiting && utcMs < clock.change.utcMs) {
        const int64_t hour = NextHourAt(utcMs, clock.change.fromMinutes);
        if (hour < clock.change.utcMs) {
            return hour;
        }
        return NextHourAt(clock.change.utcMs - 1, clock.offsetMinutes);
    }
    return NextHourAt(utcMs, clock.offsetMinutes);
}

// The PC's wall clock when the device captured frame `frames`.
int64_t WallAt(const WallClock& clock, double frames) {
    return std::llround(CaptureTime(clock, frames)) + clock.wallLessMono;
}

// Where the sample captured at `utcMs` stands, as frames back from the end
// of the audio queued, and the time there: one that fell in audio not
// stored stands where the stored audio begins again, with the time that
// was then. False while its sample is not stored yet.
bool Place(const WallClock& clock, int64_t utcMs, uint32_t& back, int64_t& wall) {
    const double end = static_cast<double>(clock.frames);
    const double mono = static_cast<double>(utcMs - clock.wallLessMono);
    if (!clock.storing || mono > CaptureTime(clock, end)) {
        return false;
    }
    double at = (mono - LineStart(clock)) * clock.framesPerMs;
    wall = utcMs;
    if (at < static_cast<double>(clock.storedFrom)) {
        at = static_cast<double>(clock.storedFrom);
        wall = WallAt(clock, at);
    }
    back = static_cast<uint32_t>(std::llround(end - std::fmin(at, end)));
    return true;
}

// Callers keep within CLOCK_MARKS_MOST: the marks noticed come first, at
// most CLOCK_MARKS_NOTICED, and the rest are added only while there is room.
void AddMark(ClockMarks& marks, LabelKind kind, uint32_t framesBack, int64_t utcMs,
             int32_t offsetMinutes, const ClockFacts& facts) {
    marks.marks[marks.count++] = {kind, framesBack, LocalTimeOf(utcMs, offsetMinutes), facts};
}

// An offset change placed at its sample, or, when another change comes
// before that sample is stored, where the audio queued ends: it is then no
// more than a block's delay early.
void MarkOffsetChange(WallClock& clock, ClockMarks& marks, uint32_t back, int64_t wall) {
    ClockFacts facts = {};
    facts.oldOffsetMinutes = clock.change.fromMinutes;
    clock.change.waiting = false;
    AddMark(marks, LABEL_OFFSET_CHANGE, back, wall, OffsetAt(clock, wall), facts);
}

// The PC's clock against its monotonic clock, read after the block. A step
// was made somewhere since the last reading: it is marked at the end of
// the block that noticed it, with the time at that sample, and what waits
// for its sample moves with the clock. An offset change is placed at its
// sample once stored, like the hours.
void FollowWallClock(WallClock& clock, const WallReading& now, ClockMarks& marks) {
    const int64_t wallLessMono = now.utcMs - clock.mono;
    const int64_t step = wallLessMono - clock.wallLessMono;
    int64_t lastUtcMs = clock.lastUtcMs;
    clock.wallLessMono = wallLessMono;
    clock.lastUtcMs = now.utcMs;
    if (step > CLOCK_STEP_MS || step < -CLOCK_STEP_MS) {
        lastUtcMs += step;
        if (clock.change.waiting) {
            clock.change.utcMs += step;
        }
        const int64_t wall = WallAt(clock, static_cast<double>(clock.frames));
        ClockFacts facts = {};
        facts.stepMs = step;
        AddMark(marks, LABEL_CLOCK_STEP, 0, wall, OffsetAt(clock, wall), facts);
        // An hour the clock showed by the last reading, its sample not yet
        // stored, is still marked: moved with the clock, it keeps its
        // sample. Past that, the clock as set is followed from here.
        if (clock.nextHour + step <= lastUtcMs) {
            clock.nextHour += step;
        } else {
            clock.nextHour = HourAfter(clock, wall);
        }
    }
    if (now.offsetMinutes == clock.offsetMinutes) {
        return;
    }
    if (clock.change.waiting) {
        uint32_t back = 0;
        int64_t wall = clock.change.utcMs;
        Place(clock, clock.change.utcMs, back, wall);
        MarkOffsetChange(clock, marks, back, wall);
    }
    // Summer time begins and ends at a whole minute (a whole hour in most
    // places), between two readings of the clock: it is taken for the
    // change's moment. One with none between, a time zone chosen by hand,
    // is taken at the reading.
    const int64_t minute = now.utcMs / MINUTE_MS * MINUTE_MS;
    clock.change = {true, minute > lastUtcMs ? minute : now.utcMs, clock.offsetMinutes};
    clock.offsetMinutes = now.offsetMinutes;
    if (clock.nextHour >= clock.change.utcMs) {
        clock.nextHour = NextHourAt(clock.change.utcMs - 1, clock.offsetMinutes);
    }
}

// The marks whose sample is stored by now, in the order of their samples,
// as many as fit; then the device's clock once measured, if off its rate.
void MarkStored(WallClock& clock, const WallReading& now, ClockMarks& marks) {
    while (marks.count < CLOCK_MARKS_MOST) {
        uint32_t back = 0;
        int64_t wall = 0;
        if (clock.change.waiting && clock.change.utcMs <= clock.nextHour) {
            if (!Place(clock, clock.change.utcMs, back, wall)) {
                break;
            }
            MarkOffsetChange(clock, marks, back, wall);
        } else {
            if (!Place(clock, clock.nextHour, back, wall)) {
                break;
            }
            AddMark(marks, LABEL_WALL_CLOCK, back, wall, OffsetAt(clock, wall), {});
            clock.nextHour = HourAfter(clock, wall);
        }
    }
    if (marks.count < CLOCK_MARKS_MOST && clock.measured && !clock.offTold &&
        (clock.ppm > CLOCK_TOLD_PPM || clock.ppm < -CLOCK_TOLD_PPM)) {
        clock.offTold = true;
        AddMark(marks, LABEL_DEVICE_CLOCK, 0, now.utcMs, clock.offsetMinutes, DeviceClock(clock));
    }
}

} // namespace

void StartWallClock(WallClock& clock, uint32_t rate) {
    clock = {};
    clock.rate = rate;
    clock.framesPerMs = rate / 1000.0;
}

void BreakWallClock(WallClock& clock) {
    clock.pointCount = 0;
    clock.minute.open = false;
    clock.recent.open = false;
    clock.lastRecentSet = false;
    clock.storing = false;
}

void TimeBlock(WallClock& clock, uint32_t frames, bool stored, uint32_t postedAt,
               const WallReading& now, ClockMarks& marks) {
    marks.count = 0;
    const bool first = !clock.started;
    if (first) {
        clock.started = true;
        clock.lastTick = now.tick;
        clock.wallLessMono = now.utcMs;
        clock.offsetMinutes = now.offsetMinutes;
        clock.lastUtcMs = now.utcMs;
    }
    clock.mono += static_cast<uint32_t>(now.tick - clock.lastTick);
    clock.lastTick = now.tick;
    // The message was posted before it was handled, now.
    const int64_t arrived = clock.mono - static_cast<uint32_t>(now.tick - postedAt);
    const uint64_t begin = clock.frames;
    clock.frames += frames;
    AddPoint(clock, {clock.frames, arrived});
    if (first) {
        // The first hour looked for is the first the first sample heard,
        // not the first after this reading: one that struck while the first
        // block filled is marked too.
        clock.nextHour = NextHourAt(WallAt(clock, 0) - 1, clock.offsetMinutes);
    }
    if (stored && !clock.storing) {
        clock.storedFrom = begin;
    }
    clock.storing = stored;
    FollowWallClock(clock, now, marks);
    if (stored) {
        MarkStored(clock, now, marks);
    }
}

ClockFacts DeviceClock(const WallClock& clock) {
    ClockFacts facts = {};
    facts.measured = clock.measured;
    facts.ppm = clock.ppm;
    return facts;
}

LocalTime LocalTimeOf(int64_t utcMs, int32_t offsetMinutes) {
    const int64_t local = utcMs + int64_t{offsetMinutes} * 60000;
    int64_t days = local / DAY_MS;
    int64_t ms = local % DAY_MS;
    if (ms < 0) {
        ms += DAY_MS;
        days--;
    }
    // Days since 1970 as a civil date, in eras of 400 years from 0000-03-01.
    const int64_t shifted = days + 719468;
    const int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const int64_t dayOfEra = shifted - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2);
    LocalTime time = {};
    time.year = static_cast<uint16_t>(year);
    time.month = static_cast<uint16_t>(month);
    time.day = static_cast<uint16_t>(day);
    time.hour = static_cast<uint16_t>(ms / HOUR_MS);
    time.minute = static_cast<uint16_t>(ms / 60000 % 60);
    time.second = static_cast<uint16_t>(ms / 1000 % 60);
    time.millisecond = static_cast<uint16_t>(ms % 1000);
    time.offsetMinutes = offsetMinutes;
    return time;
}
