#include "signal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

// The text of each read-out, made in turn.
char gReadout[256];

// A level, 20 log10(peak / 32768), shows in whole tenths of a dB below full
// scale, from 0 down to 903 for peak 1. LEAST_PEAK[n] is the least peak shown
// at n tenths or fewer: ceil(32768 * 10^(-(n + 0.5) / 200)). The compiler
// works the table out (GCC evaluates pow in constant expressions), and no
// level lies within 1e-6 dB of a rounding boundary, so each text is an
// integer look-up, the same on every build whatever its floating-point unit
// or run-time log10.
constexpr int32_t TENTHS_OF_PEAK_1 = 903;

using LeastPeaks = std::array<int32_t, TENTHS_OF_PEAK_1 + 1>;

// For each n, ceil(32768 * 10^(-(n + offset) / 200)): the least peak whose
// level is no lower than n + offset tenths of a dB below full scale.
constexpr LeastPeaks WorkOutLeastPeaks(double offset) {
    LeastPeaks least = {};
    for (int32_t tenths = 0; tenths <= TENTHS_OF_PEAK_1; tenths++) {
        const double bound = 32768.0 * std::pow(10.0, -(tenths + offset) / 200.0);
        const int32_t whole = static_cast<int32_t>(bound);
        least[tenths] = whole < bound ? whole + 1 : whole;
    }
    return least;
}

constexpr LeastPeaks LEAST_PEAK = WorkOutLeastPeaks(0.5);
static_assert(LEAST_PEAK[0] == 32580 && LEAST_PEAK[TENTHS_OF_PEAK_1 - 1] == 2 &&
              LEAST_PEAK[TENTHS_OF_PEAK_1] == 1);

// The silence levels on the same scale: HEARD_FROM[n] is the least peak at
// or above n tenths of a dB below full scale, ceil(32768 * 10^(-n / 200)),
// worked out by the compiler in the same way. Only n = 0 gives a whole
// number, so no peak lies on a level but full scale.
constexpr LeastPeaks HEARD_FROM = WorkOutLeastPeaks(0);
static_assert(HEARD_FROM[0] == 32768 && HEARD_FROM[600] == 33 && HEARD_FROM[900] == 2);

} // namespace

const char* FormatLevel(const ChannelStats& stats) {
    if (stats.peak >= 32767) {
        snprintf(gReadout, sizeof gReadout, "CLIP %i", stats.clips);
    } else if (stats.peak == 0) {
        // log10(0) is minus infinity, as the formatter spells it.
        snprintf(gReadout, sizeof gReadout, "-inf dB");
    } else {
        // The least peaks fall as the tenths rise: count those above the peak.
        const auto above =
            std::partition_point(LEAST_PEAK.begin(), LEAST_PEAK.end(),
                                 [&stats](int32_t least) { return least > stats.peak; });
        const int32_t tenths = static_cast<int32_t>(above - LEAST_PEAK.begin());
        snprintf(gReadout, sizeof gReadout, "-%i.%i dB", tenths / 10, tenths % 10);
    }
    return gReadout;
}

const char* FormatClipMaximum(int32_t& maximum, const ChannelStats& stats) {
    if (stats.clips > maximum) {
        maximum = stats.clips;
    }
    snprintf(gReadout, sizeof gReadout, "%i clipped", maximum);
    return gReadout;
}

const char* FormatElapsed(uint32_t position, uint32_t rate) {
    // Unsigned throughout, so the read-out keeps counting past 2 GiB.
    const uint32_t seconds = rate == 0 ? 0 : (position / rate) / FRAME_BYTES;
    snprintf(gReadout, sizeof gReadout, "%u:%u", seconds / 60, seconds % 60);
    return gReadout;
}

int32_t LeastPeakHeard(int32_t levelTenths) {
    return HEARD_FROM[static_cast<size_t>(std::clamp(-levelTenths, 0, TENTHS_OF_PEAK_1))];
}

uint32_t MinutesOfRecordingLeft(uint64_t freeBytes, uint32_t rate) {
    const uint64_t minutes = rate == 0 ? 0 : freeBytes / (uint64_t{rate} * FRAME_BYTES * 60);
    return minutes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(minutes);
}
