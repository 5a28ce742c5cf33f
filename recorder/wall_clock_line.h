// The line of capture, shared by the wall clock's files: drawn through the
// earliest blocks (wall_clock_line.cpp), it tells when the device captured
// each frame, on the PC's monotonic clock; the marks (wall_clock.cpp) stand
// on it.
#pragma once

#include "wall_clock.h"

// A block's end, `point`, joins the line: the earliest of each minute is
// a point, and the earliest of the last seconds draw the line until the
// rate is fitted.
void AddPoint(WallClock& clock, const ClockPoint& point);
// Where the line of capture stands: when (monotonic ms) frame 0 was
// captured.
double LineStart(const WallClock& clock);
// When (monotonic ms) the device captured frame `frames`.
double CaptureTime(const WallClock& clock, double frames);
