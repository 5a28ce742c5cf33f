// The label file beside the archive: each label is written and flushed as
// its event happens, after the audio it refers to, so that whatever stops
// the program leaves a timeline that agrees with the archive.
#include "timeline.h"

#include "archive.h"
#include "label_file.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

// How the timeline of the recording under way stands.
TimelineStatus gTimeline = TIMELINE_OFF;
// The recording's rate, which turns archive lengths into label times.
uint32_t gLabelsRate;
// The recording's device, for the labels of its start and of the seam.
char gLabelsDevice[256];

// The local clock at a moment in the system's file time, and that clock's
// offset from UTC then.
LocalTime LocalClock(uint64_t fileTime) {
    const FILETIME then = {static_cast<DWORD>(fileTime), static_cast<DWORD>(fileTime >> 32)};
    SYSTEMTIME utcTime;
    SYSTEMTIME local;
    FileTimeToSystemTime(&then, &utcTime);
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utcTime, &local)) {
        local = utcTime;
    }
    // Both kept to the millisecond, so they differ by whole minutes.
    FILETIME localFile;
    SystemTimeToFileTime(&local, &localFile);
    ULARGE_INTEGER localTicks;
    localTicks.LowPart = localFile.dwLowDateTime;
    localTicks.HighPart = localFile.dwHighDateTime;
    const int64_t difference = static_cast<int64_t>(localTicks.QuadPart) -
                               static_cast<int64_t>(fileTime - fileTime % 10000);
    return {local.wYear,
            local.wMonth,
            local.wDay,
            local.wHour,
            local.wMinute,
            local.wSecond,
            static_cast<int32_t>(difference / 600000000)};
}

// The local clock `agoMs` ago.
LocalTime ClockTime(uint32_t agoMs) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return LocalClock((uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime) -
                      uint64_t{agoMs} * 10000);
}

// Writes one label as its event happens. A line that cannot be written in
// full gives the timeline up: later labels without it would mislead.
void WriteLabel(const LabelFacts& facts) {
    if (gTimeline == TIMELINE_KEPT && !AppendLabel(FormatLabel(facts))) {
        CloseLabels();
        gTimeline = TIMELINE_FAILED;
    }
}

LabelFacts FactsAt(LabelKind kind, uint32_t archiveLength, uint32_t agoMs) {
    return {kind,        (archiveLength - WAV_HEADER_SIZE) / FRAME_BYTES,
            gLabelsRate, ClockTime(agoMs),
            0,           gLabelsDevice,
            nullptr};
}

// What the last recording into the archive left when the program or the
// computer stopped before its Stop. No stop label: marked where its
// confirmed audio ends, the header's claim or its last label if that stands
// later (a label follows its audio's flush; the header that claims that
// audio comes later). Audio that no header claimed, which is kept: marked
// where the claim ends, with its length.
void MarkWhatACrashLeft(const LabelsFound& found) {
    uint32_t length = 0;
    uint32_t claimed = 0;
    ArchiveClaims(length, claimed);
    const uint32_t held = (length - WAV_HEADER_SIZE) / FRAME_BYTES;
    const uint32_t claimedFrames =
        claimed > WAV_HEADER_SIZE ? (claimed - WAV_HEADER_SIZE) / FRAME_BYTES : 0;
    if (found.lines && !found.ended) {
        const uint64_t labelled = (found.lastAt * gLabelsRate + 500000) / 1000000;
        const uint32_t ended =
            static_cast<uint32_t>(std::clamp<uint64_t>(labelled, claimedFrames, held));
        LabelFacts facts = FactsAt(LABEL_NO_STOP, WAV_HEADER_SIZE + ended * FRAME_BYTES, 0);
        uint64_t written = 0;
        facts.whenKnown = ArchiveLastWritten(written);
        facts.when = facts.whenKnown ? LocalClock(written) : facts.when;
        WriteLabel(facts);
    }
    if (held > claimedFrames) {
        LabelFacts facts =
            FactsAt(LABEL_UNCONFIRMED, WAV_HEADER_SIZE + claimedFrames * FRAME_BYTES, 0);
        facts.lostMs = static_cast<uint32_t>(uint64_t{held - claimedFrames} * 1000 / gLabelsRate);
        WriteLabel(facts);
    }
}

} // namespace

void StartTimeline(const char* archivePath, uint32_t archiveLength, uint32_t rate,
                   const char* device) {
    CloseLabels();
    gTimeline = TIMELINE_OFF;
    if (archiveLength < WAV_HEADER_SIZE) {
        return; // nothing is stored
    }
    strncpy(gLabelsDevice, device, sizeof gLabelsDevice - 1);
    gLabelsRate = rate;
    LabelsFound found;
    gTimeline = OpenLabels(archivePath, archiveLength, rate, found);
    MarkWhatACrashLeft(found);
    WriteLabel(FactsAt(LABEL_START, archiveLength, 0));
}

void LabelLoss(uint32_t archiveLength, LabelKind kind, uint32_t lostMs, uint32_t agoMs,
               const char* backAs) {
    if (archiveLength < WAV_HEADER_SIZE) {
        return;
    }
    LabelFacts facts = FactsAt(kind, archiveLength, agoMs);
    facts.lostMs = lostMs;
    facts.device = backAs;
    WriteLabel(facts);
}

void LabelOutage(uint32_t archiveLength, bool full, uint32_t lastedMs, uint32_t agoMs,
                 const char* reason) {
    if (archiveLength < WAV_HEADER_SIZE) {
        return;
    }
    LabelFacts facts = FactsAt(full ? LABEL_DISK_FULL : LABEL_OUT_OF_REACH, archiveLength, agoMs);
    facts.lostMs = lastedMs;
    facts.reason = reason;
    WriteLabel(facts);
}

void LabelLabelsLost(uint32_t archiveLength, uint32_t count) {
    if (archiveLength >= WAV_HEADER_SIZE) {
        LabelFacts facts = FactsAt(LABEL_LABELS_LOST, archiveLength, 0);
        facts.count = count;
        WriteLabel(facts);
    }
}

void ResumeTimeline(const char* archivePath, uint32_t archiveLength) {
    if (gTimeline == TIMELINE_OFF || gTimeline == TIMELINE_FOREIGN) {
        return;
    }
    CloseLabels();
    LabelsFound found;
    gTimeline = OpenLabels(archivePath, archiveLength, gLabelsRate, found);
}

TimelineStatus TimelineState() {
    return gTimeline;
}

void EndTimeline(uint32_t archiveLength, uint32_t agoMs) {
    if (archiveLength >= WAV_HEADER_SIZE) {
        WriteLabel(FactsAt(LABEL_STOP, archiveLength, agoMs));
    }
    CloseLabels();
    gTimeline = TIMELINE_OFF;
}

void CarryTimeline(const char* fullPath, uint32_t fullLength, const char* nextPath,
                   uint32_t nextLength) {
    if (gTimeline == TIMELINE_OFF) {
        return;
    }
    LabelFacts goesOn = FactsAt(LABEL_GOES_ON, fullLength, 0);
    goesOn.name = nextPath;
    WriteLabel(goesOn);
    CloseLabels();
    // The next file gets a timeline of its own even if the full one had none.
    LabelsFound found;
    gTimeline = OpenLabels(nextPath, nextLength, gLabelsRate, found);
    LabelFacts continued = FactsAt(LABEL_CONTINUED, nextLength, 0);
    continued.name = fullPath;
    WriteLabel(continued);
}
