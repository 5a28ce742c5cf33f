#include "caption.h"

#include <cstdio>

namespace {

// The caption's text as last made.
char gCaption[1024];

// A silence's or an outage's length as the caption tells it: seconds under
// a minute, minutes under an hour, then hours and minutes.
void FormatLength(char* text, size_t size, const char* what, uint32_t seconds) {
    const uint32_t minutes = seconds / 60;
    if (seconds < 60) {
        snprintf(text, size, "%s for %u s", what, seconds);
    } else if (minutes < 60) {
        snprintf(text, size, "%s for %u min", what, minutes);
    } else if (minutes % 60 == 0) {
        snprintf(text, size, "%s for %u h", what, minutes / 60);
    } else {
        snprintf(text, size, "%s for %u h %u min", what, minutes / 60, minutes % 60);
    }
}

// The audio kept on this PC's disk: megabytes under a gigabyte, then
// gigabytes to a tenth, as Windows tells a file's size.
void FormatSize(char* text, size_t size, uint64_t bytes) {
    constexpr uint64_t MB = uint64_t{1} << 20;
    constexpr uint64_t GB = uint64_t{1} << 30;
    if (bytes < GB) {
        snprintf(text, size, "%u MB", static_cast<unsigned>((bytes + MB / 2) / MB));
    } else {
        const uint64_t tenths = (bytes * 10 + GB / 2) / GB;
        snprintf(text, size, "%u.%u GB", static_cast<unsigned>(tenths / 10),
                 static_cast<unsigned>(tenths % 10));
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
        FormatLength(silence, sizeof silence, "silent", facts.silentSeconds);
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
    if (facts.keptPath != nullptr) {
        note("audio waits on this PC for the archive, in %s", facts.keptPath);
    }
    if (facts.archiveOut) {
        // The archive cannot be written: how long, and, while recording, how
        // much audio waits for it (a save says so already).
        char outage[64];
        FormatLength(outage, sizeof outage, facts.archiveFull ? "disk full" : "archive unreachable",
                     facts.outageSeconds);
        char kept[32];
        FormatSize(kept, sizeof kept, facts.keptBytes);
        if (facts.keptBytes > 0) {
            note("%s, kept on this PC (%s)", outage, kept);
        } else if (facts.saving) {
            note("%s", outage);
        } else {
            note("%s, %u s of audio waiting", outage, facts.waitingSeconds);
        }
    } else if (facts.keptBytes > 0) {
        // The archive is back: what waited on this PC's disk is joined to it.
        char kept[32];
        FormatSize(kept, sizeof kept, facts.keptBytes);
        note("archive back, joining %s kept on this PC", kept);
    } else if (facts.diskSlow) {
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
