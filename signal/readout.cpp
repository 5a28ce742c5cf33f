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

// A silence's length as the caption tells it: seconds under a minute,
// minutes under an hour, then hours and minutes.
void FormatSilence(char* text, size_t size, uint32_t seconds) {
    const uint32_t minutes = seconds / 60;
    if (seconds < 60) {
        snprintf(text, size, "silent for %u s", seconds);
    } else if (minutes < 60) {
        snprintf(text, size, "silent for %u min", minutes);
    } else if (minutes % 60 == 0) {
        snprintf(text, size, "silent for %u h", minutes / 60);
    } else {
        snprintf(text, size, "silent for %u h %u min", minutes / 60, minutes % 60);
    }
}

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

const char* FormatCaption(const CaptionFacts& facts) {
    if (facts.awaitedDevice) {
        snprintf(gReadout, sizeof gReadout, "Harkwell - waiting for %s", facts.awaitedDevice);
        return gReadout;
    }
    if (facts.inputLost) {
        snprintf(gReadout, sizeof gReadout, "Harkwell - input lost for %u s",
                 facts.inputLostSeconds);
        return gReadout;
    }
    if (facts.stalled) {
        snprintf(gReadout, sizeof gReadout, "Harkwell - no audio for %u s", facts.stalledSeconds);
        return gReadout;
    }
    // Each note joins the caption after the name, the one before it and a comma.
    int length = snprintf(gReadout, sizeof gReadout, "Harkwell");
    const char* joint = " - ";
    const auto note = [&](const char* format, auto... values) {
        length +=
            snprintf(gReadout + length, sizeof gReadout - static_cast<size_t>(length), "%s", joint);
        length += snprintf(gReadout + length, sizeof gReadout - static_cast<size_t>(length), format,
                           values...);
        joint = ", ";
    };
    if (facts.monitoring) {
        note("%s", "monitoring, nothing is stored");
    }
    // What is wrong now comes before what went wrong before.
    if (facts.silent) {
        char silence[64];
        FormatSilence(silence, sizeof silence, facts.silentSeconds);
        note("%s", silence);
    }
    if (facts.monitoring) {
        // Nothing stored is lost, nor fills a disk, nor has a timeline.
        return gReadout;
    }
    if (facts.gaps > 0) {
        // Tenths of a second, rounded to the nearest.
        const uint32_t tenths = static_cast<uint32_t>((uint64_t{facts.lostMs} + 50) / 100);
        note("%u gap%s, %u.%u s lost", facts.gaps, facts.gaps == 1 ? "" : "s", tenths / 10,
             tenths % 10);
    }
    if (facts.saving) {
        note("saving, %u s of audio to write", facts.savingSeconds);
    }
    if (facts.diskSlow) {
        note("disk slow, %u s of audio waiting", facts.waitingSeconds);
    }
    if (facts.diskLow) {
        note("disk full in %u min", facts.diskMinutes);
    }
    if (facts.timelineForeign) {
        note("timeline not kept: its file name is taken");
    } else if (facts.timelineFailed) {
        note("timeline not kept: its file cannot be written");
    }
    return gReadout;
}
