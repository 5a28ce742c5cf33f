// The line of capture drawn from the blocks: the earliest arrivals, one a
// minute, fit the device's rate; the last seconds' blocks draw it until they do.
#include "wall_clock_line.h"

#include <cmath>

namespace {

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

} // namespace

// The earliest of the points and windows drawn back along the rate to
// frame 0. Before the rate is fitted, only the last seconds' windows:
// older points, drawn back along the nominal rate, would carry the
// device's drift since.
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

double CaptureTime(const WallClock& clock, double frames) {
    return LineStart(clock) + frames / clock.framesPerMs;
}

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
