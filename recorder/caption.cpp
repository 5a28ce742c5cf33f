#include "caption.h"

#include <cstdio>

namespace {

// The caption's text as last made.
char gCaption[256];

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

const char* FormatCaption(const CaptionFacts& facts) {
    if (facts.awaitedDevice) {
        snprintf(gCaption, sizeof gCaption, "Harkwell - waiting for %s", facts.awaitedDevice);
        return gCaption;
    }
    if (facts.inputLost) {
        snprintf(gCaption, sizeof gCaption, "Harkwell - input lost for %u s",
                 facts.inputLostSeconds);
        return gCaption;
    }
    if (facts.stalled) {
        snprintf(gCaption, sizeof gCaption, "Harkwell - no audio for %u s", facts.stalledSeconds);
        return gCaption;
    }
    // Each note joins the caption after the name, the one before it and a comma.
    int length = snprintf(gCaption, sizeof gCaption, "Harkwell");
    const char* joint = " - ";
    const auto note = [&](const char* format, auto... values) {
        length +=
            snprintf(gCaption + length, sizeof gCaption - static_cast<size_t>(length), "%s", joint);
        length += snprintf(gCaption + length, sizeof gCaption - static_cast<size_t>(length), format,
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
        return gCaption;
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
    return gCaption;
}
