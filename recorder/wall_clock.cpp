// The line of capture drawn from the blocks, and the marks it places.
#include "wall_clock.h"

#include <cmath>

namespace {

constexpr int64_t HOUR_MS = 3600000;
constexpr int64_t DAY_MS = 24 * HOUR_MS;

// The first whole hour of local time after `utcMs`, in UTC.
int64_t NextHourAfter(int64_t utcMs, int32_t offsetMinutes) {
    const int64_t local = utcMs + int64_t{offsetMinutes} * 60000;
    const int64_t hour = (local / HOUR_MS + 1) * HOUR_MS;
    return hour - int64_t{offsetMinutes} * 60000;
}

// Where the line of capture stands: the earliest of the points and windows
// drawn back along the rate to frame 0. Before the rate is fitted, only
// the last seconds' windows: older points, drawn back along the nominal
// rate, would carry the device's drift since.
double LineStart(const WallClock& clock) {
    const auto drawnBack = [&clock](const ClockPoint& point) {
        return static_cast<double>(point.ms) -
               static_cast<double>(point.frames) / clock.framesPerMs;
    };
    double start = drawnBack(clock.recent.earliest);
    if (clock.lastRecentSet) {
        start = std::fmin(start, drawnBack(clock.lastRecent));
    }
    if (clock.fitted) {
        start = std::fmin(start, drawnBack(clock.minute.earliest));
        for (uint32_t n = 0; n < clock.pointCount; n++) {
            start = std::fmin(start, drawnBack(clock.points[n]));
        }
    }
    return start;
}

// When (monotonic ms) the device captured frame `frames`.
double CaptureTime(const WallClock& clock, double frames) {
    return LineStart(clock) + frames / clock.framesPerMs;
}

// The rate the points draw, by least squares of their arrivals over their
// frames; measured once they span long enough.
void FitRate(WallClock& clock) {
    if (clock.pointCount < 2) {
        return;
    }
    const ClockPoint& first = clock.points[0];
    double frames = 0;
    double ms = 0;
    for (uint32_t n = 0; n < clock.pointCount; n++) {
        frames += static_cast<double>(clock.points[n].frames - first.frames);
        ms += static_cast<double>(clock.points[n].ms - first.ms);
    }
    frames /= clock.pointCount;
    ms /= clock.pointCount;
    double covariance = 0;
    double spread = 0;
    for (uint32_t n = 0; n < clock.pointCount; n++) {
        const double x = static_cast<double>(clock.points[n].frames - first.frames) - frames;
        const double y = static_cast<double>(clock.points[n].ms - first.ms) - ms;
        covariance += x * y;
        spread += x * x;
    }
    if (spread <= 0 || covariance <= 0) {
        return;
    }
    clock.framesPerMs = spread / covariance;
    clock.fitted = true;
    if (clock.points[clock.pointCount - 1].ms - first.ms >= CLOCK_MEASURED_MS) {
        clock.measured = true;
        clock.ppm = static_cast<int32_t>(
            std::lround((clock.framesPerMs * 1000.0 / clock.rate - 1.0) * 1000000.0));
    }
}

// A block's end joins a window `ms` long: the earliest of the window,
// relative to the line, stands for it. True when the block closed the
// window before it, whose earliest is then `closed`.
bool TakeIntoWindow(ClockWindow& window, const ClockPoint& point, int64_t ms, double framesPerMs,
                    ClockPoint& closed) {
    const bool closing = window.open && point.ms - window.start >= ms;
    if (closing) {
        closed = window.earliest;
        window.open = false;
    }
    if (!window.open) {
        window = {point, point.ms, true};
    } else if (static_cast<double>(point.ms - window.earliest.ms) <
               static_cast<double>(point.frames - window.earliest.frames) / framesPerMs) {
        window.earliest = point;
    }
    return closing;
}

// A block's end joins the line: the earliest of each minute is a point,
// and the earliest of the last seconds draw the line until the rate is
// fitted.
void AddPoint(WallClock& clock, const ClockPoint& point) {
    ClockPoint closed = {};
    if (TakeIntoWindow(clock.minute, point, CLOCK_POINT_MS, clock.framesPerMs, closed)) {
        if (clock.pointCount == CLOCK_POINTS) {
            for (uint32_t n = 1; n < CLOCK_POINTS; n++) {
                clock.points[n - 1] = clock.points[n];
            }
            clock.pointCount--;
        }
        clock.points[clock.pointCount++] = closed;
        FitRate(clock);
    }
    if (TakeIntoWindow(clock.recent, point, CLOCK_RECENT_MS, clock.framesPerMs, closed)) {
        clock.lastRecent = closed;
        clock.lastRecentSet = true;
    }
}

void AddMark(ClockMarks& marks, LabelKind kind, uint32_t framesBack, int64_t utcMs,
             int32_t offsetMinutes, const ClockFacts& facts) {
    if (marks.count < static_cast<int>(sizeof marks.marks / sizeof marks.marks[0])) {
        marks.marks[marks.count++] = {kind, framesBack, LocalTimeOf(utcMs, offsetMinutes), facts};
    }
}

// The PC's clock against its monotonic clock: a step or a new offset is
// marked here, after the block, and every later time follows it.
void FollowWallClock(WallClock& clock, const WallReading& now, ClockMarks& marks) {
    const int64_t wallLessMono = now.utcMs - clock.mono;
    const int64_t step = wallLessMono - clock.wallLessMono;
    clock.wallLessMono = wallLessMono;
    if (step > CLOCK_STEP_MS || step < -CLOCK_STEP_MS) {
        ClockFacts facts = {};
        facts.stepMs = step;
        AddMark(marks, LABEL_CLOCK_STEP, 0, now.utcMs, now.offsetMinutes, facts);
        clock.nextHour = NextHourAfter(now.utcMs, now.offsetMinutes);
    }
    if (now.offsetMinutes != clock.offsetMinutes) {
        ClockFacts facts = {};
        facts.oldOffsetMinutes = clock.offsetMinutes;
        AddMark(marks, LABEL_OFFSET_CHANGE, 0, now.utcMs, now.offsetMinutes, facts);
        clock.offsetMinutes = now.offsetMinutes;
        clock.nextHour = NextHourAfter(now.utcMs, now.offsetMinutes);
    }
}

// Each whole hour whose sample is stored by now, at that sample; one that
// fell in audio not stored stands where the stored audio begins again,
// with the time that was then.
void MarkHours(WallClock& clock, ClockMarks& marks) {
    const double end = static_cast<double>(clock.frames);
    while (marks.count < 3) {
        const double hour = static_cast<double>(clock.nextHour - clock.wallLessMono);
        if (hour > CaptureTime(clock, end)) {
            return;
        }
        double at = (hour - LineStart(clock)) * clock.framesPerMs;
        int64_t wall = clock.nextHour;
        if (at < static_cast<double>(clock.storedFrom)) {
            at = static_cast<double>(clock.storedFrom);
            wall = std::llround(CaptureTime(clock, at)) + clock.wallLessMono;
        }
        const uint32_t back = static_cast<uint32_t>(std::llround(end - std::fmin(at, end)));
        AddMark(marks, LABEL_WALL_CLOCK, back, wall, clock.offsetMinutes, {});
        clock.nextHour = NextHourAfter(wall, clock.offsetMinutes);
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
    if (!clock.started) {
        clock.started = true;
        clock.lastTick = now.tick;
        clock.wallLessMono = now.utcMs;
        clock.offsetMinutes = now.offsetMinutes;
        clock.nextHour = NextHourAfter(now.utcMs, now.offsetMinutes);
    }
    clock.mono += static_cast<uint32_t>(now.tick - clock.lastTick);
    clock.lastTick = now.tick;
    FollowWallClock(clock, now, marks);
    // The message was posted before it was handled, now.
    const int64_t arrived = clock.mono - static_cast<uint32_t>(now.tick - postedAt);
    const uint64_t begin = clock.frames;
    clock.frames += frames;
    AddPoint(clock, {clock.frames, arrived});
    if (!stored) {
        clock.storing = false;
        return;
    }
    if (!clock.storing) {
        clock.storing = true;
        clock.storedFrom = begin;
    }
    MarkHours(clock, marks);
    if (clock.measured && !clock.offTold &&
        (clock.ppm > CLOCK_TOLD_PPM || clock.ppm < -CLOCK_TOLD_PPM)) {
        clock.offTold = true;
        AddMark(marks, LABEL_DEVICE_CLOCK, 0, now.utcMs, clock.offsetMinutes, DeviceClock(clock));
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
