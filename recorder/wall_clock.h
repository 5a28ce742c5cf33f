// The wall clock kept beside the audio: when each sample was captured, as
// the PC's clocks tell it, so that the timeline marks every whole hour of
// local time at the very sample captured then, marks where the PC's clock
// was set or its UTC offset changed, and tells how fast the device's own
// clock runs. The sample's time is estimated from the frames the device
// delivered against the PC's monotonic clock over many blocks: a block
// arrives after its last frame was captured, never before, so the earliest
// arrivals, one a minute, draw the line of capture. Portable: no platform
// header.
#pragma once

#include "archive/label_text.h"

#include <cstdint>

// One point of the line a minute; an hour of them fits the device's rate.
constexpr int64_t CLOCK_POINT_MS = 60000;
constexpr uint32_t CLOCK_POINTS = 64;
// Until two points fit the rate, the line is drawn from the blocks of the
// last 10 to 20 s only, where a device 0.1 % off drifts no more than 20 ms.
constexpr int64_t CLOCK_RECENT_MS = 10000;
// The device's rate is measured once its points span this long.
constexpr int64_t CLOCK_MEASURED_MS = 10 * 60000;
// A step of the PC's clock against its monotonic clock beyond this is marked.
constexpr int64_t CLOCK_STEP_MS = 1000;
// A device further off its rate than this (0.1 %) is told in the timeline.
constexpr int32_t CLOCK_TOLD_PPM = 1000;
// The most marks one block carries. Those marked where they are noticed
// come first, at most CLOCK_MARKS_NOTICED a block: a step of the PC's
// clock, and an offset change that another followed before its sample was
// stored. Then the marks at their samples (an offset change, the hours)
// and the device's clock, as many as fit: the rest wait for the next
// block, still at their own sample, so that no mark is ever dropped.
constexpr int CLOCK_MARKS_MOST = 3;
constexpr int CLOCK_MARKS_NOTICED = 2;
static_assert(CLOCK_MARKS_MOST > CLOCK_MARKS_NOTICED, "a block marks at least one sample");

// The PC's clocks read at one moment: UTC (ms since 1970), GetTickCount's
// clock, and the local time's offset east of UTC.
struct WallReading {
    int64_t utcMs;
    uint32_t tick;
    int32_t offsetMinutes;
};

// Frames the device had delivered by the end of a block, and when (on the
// monotonic clock, ms) the block arrived.
struct ClockPoint {
    uint64_t frames;
    int64_t ms;
};

// A change of the UTC offset noticed, waiting until the sample captured at
// it is stored: when (UTC ms), and the offset before it.
struct OffsetChange {
    bool waiting;
    int64_t utcMs;
    int32_t fromMinutes;
};

// The earliest block, relative to the line, of a stretch of time begun at
// `start`.
struct ClockWindow {
    ClockPoint earliest;
    int64_t start;
    bool open;
};

struct WallClock {
    uint32_t rate;
    bool started;
    // GetTickCount's clock carried past its wraps: monotonic, in ms.
    uint32_t lastTick;
    int64_t mono;
    // Frames the device delivered so far, stored or not; where the stored
    // audio has run unbroken from, and whether the last block was stored.
    uint64_t frames;
    uint64_t storedFrom;
    bool storing;
    // The line since the last break: the minutes' points, the minute under
    // way, and the last seconds' windows (the one before is `lastRecent`,
    // when `lastRecentSet`).
    ClockPoint points[CLOCK_POINTS];
    uint32_t pointCount;
    ClockWindow minute;
    ClockWindow recent;
    ClockPoint lastRecent;
    bool lastRecentSet;
    // Frames per ms of the monotonic clock: the nominal rate until points
    // have `fitted` it.
    double framesPerMs;
    bool fitted;
    // The device's clock against the PC's, once measured.
    bool measured;
    int32_t ppm;
    bool offTold;
    // The PC's wall clock: UTC less the monotonic clock, the offset, and
    // UTC as last read.
    int64_t wallLessMono;
    int32_t offsetMinutes;
    int64_t lastUtcMs;
    OffsetChange change;
    // The next whole hour of local time to mark, in UTC ms.
    int64_t nextHour;
};

// A mark for the timeline, `framesBack` before the audio queued so far.
struct ClockMark {
    LabelKind kind; // LABEL_WALL_CLOCK, LABEL_CLOCK_STEP, LABEL_OFFSET_CHANGE, LABEL_DEVICE_CLOCK
    uint32_t framesBack;
    LocalTime when;
    ClockFacts clock;
};

struct ClockMarks {
    int count;
    ClockMark marks[CLOCK_MARKS_MOST];
};

// A recording at `rate` begins; the clock starts with its first block.
void StartWallClock(WallClock& clock, uint32_t rate);
// Audio stopped for a while (a gap, a stall, a lost device): the frames
// after it stand later than the line says, which starts again from them.
void BreakWallClock(WallClock& clock);
// A block of `frames` came back from the device, its message posted at
// `postedAt` (GetTickCount), and was `stored` or not; the PC's clocks read
// `now`, after its audio was queued. The marks due go after that audio;
// those that do not fit wait for the next block.
void TimeBlock(WallClock& clock, uint32_t frames, bool stored, uint32_t postedAt,
               const WallReading& now, ClockMarks& marks);
// The device's clock as measured, for the stop label; `measured` false
// before its points span long enough.
ClockFacts DeviceClock(const WallClock& clock);
// A moment in UTC (ms since 1970) as the local time at `offsetMinutes`.
LocalTime LocalTimeOf(int64_t utcMs, int32_t offsetMinutes);
