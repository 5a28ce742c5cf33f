// The label file beside the archive: each label is written and flushed as
// its event happens, after the audio it refers to, so that whatever stops
// the program leaves a timeline that agrees with the archive.
#include "timeline.h"

#include <algorithm>
#include <cstring>

namespace {

// Writes one label as its event happens. A line that cannot be written in
// full gives the timeline up: later labels without it would mislead. Each
// label it could not write is counted.
void WriteLine(Timeline& timeline, const char* line) {
    if (timeline.state == TIMELINE_FAILED) {
        timeline.unwritten++;
    } else if (timeline.state == TIMELINE_KEPT && !AppendLabel(timeline.labels, line)) {
        CloseLabels(timeline.labels);
        timeline.state = TIMELINE_FAILED;
        timeline.unwritten++;
    }
}

void WriteLabel(Timeline& timeline, const LabelFacts& facts) {
    WriteLine(timeline, FormatLabel(facts).text);
}

LabelFacts FactsAt(const Timeline& timeline, LabelKind kind, uint32_t archiveLength,
                   uint32_t agoMs) {
    return {kind,
            (archiveLength - WAV_HEADER_SIZE) / FRAME_BYTES,
            timeline.rate,
            LocalTimeAgo(agoMs),
            0,
            timeline.device,
            nullptr};
}

// What the last recording into the archive left when the program or the
// computer stopped before its Stop. No stop label: marked where its
// confirmed audio ends, the header's claim or its last label if that stands
// later (a label follows its audio's flush; the header that claims that
// audio comes later). Audio that no header claimed, which is kept: marked
// where the claim ends, with its length.
void MarkWhatACrashLeft(Timeline& timeline, const ArchiveFile& archive, const LabelsFound& found,
                        bool goesOn) {
    const uint32_t held = (archive.length - WAV_HEADER_SIZE) / FRAME_BYTES;
    const uint32_t claimedFrames = archive.flushedClaim > WAV_HEADER_SIZE
                                       ? (archive.flushedClaim - WAV_HEADER_SIZE) / FRAME_BYTES
                                       : 0;
    if (found.lines && !found.ended && !goesOn) {
        const uint64_t labelled = (found.lastAt * timeline.rate + 500000) / 1000000;
        const uint32_t ended =
            static_cast<uint32_t>(std::clamp<uint64_t>(labelled, claimedFrames, held));
        LabelFacts facts =
            FactsAt(timeline, LABEL_NO_STOP, WAV_HEADER_SIZE + ended * FRAME_BYTES, 0);
        facts.whenKnown = archive.lastWritten != 0;
        facts.when = facts.whenKnown ? LocalTimeAt(archive.lastWritten) : facts.when;
        WriteLabel(timeline, facts);
    }
    if (held > claimedFrames) {
        LabelFacts facts =
            FactsAt(timeline, LABEL_UNCONFIRMED, WAV_HEADER_SIZE + claimedFrames * FRAME_BYTES, 0);
        facts.lostMs = static_cast<uint32_t>(uint64_t{held - claimedFrames} * 1000 / timeline.rate);
        WriteLabel(timeline, facts);
    }
}

// Opens the label file beside the archive and marks what a crash left,
// after the `taken` bytes it held; false if nothing is stored.
bool OpenTimeline(Timeline& timeline, const ArchiveFile& archive, uint32_t rate, const char* device,
                  bool goesOn, uint32_t& taken) {
    CloseLabels(timeline.labels);
    timeline = {};
    const uint32_t length = ArchivePosition(archive);
    if (length < WAV_HEADER_SIZE) {
        return false;
    }
    memcpy(timeline.archivePath, archive.path, sizeof timeline.archivePath);
    strncpy(timeline.device, device, sizeof timeline.device - 1);
    timeline.rate = rate;
    // Audio kept on this PC is joined from `length` on, over what a join
    // cut short left after it, with labels that stand there.
    uint32_t held = length;
    uint64_t size = 0;
    if (goesOn && ReadFileSize(archive.file, size)) {
        held = static_cast<uint32_t>(std::clamp<uint64_t>(size, length, UINT32_MAX));
    }
    LabelsFound found;
    timeline.state = OpenLabels(timeline.labels, archive.path, held, rate, found);
    if (goesOn && timeline.state == TIMELINE_KEPT) {
        const uint64_t joinFrom =
            FramesToMicroseconds((length - WAV_HEADER_SIZE) / FRAME_BYTES, rate);
        if (!CutLabelsPast(timeline.labels, joinFrom, timeline.rejoinFrom)) {
            CloseLabels(timeline.labels);
            timeline.state = TIMELINE_FAILED;
        }
        timeline.rejoinTo = timeline.labels.length;
    }
    taken = timeline.labels.length;
    MarkWhatACrashLeft(timeline, archive, found, goesOn);
    return true;
}

} // namespace

void StartTimeline(Timeline& timeline, const ArchiveFile& archive, uint32_t rate,
                   const char* device) {
    uint32_t taken = 0;
    if (OpenTimeline(timeline, archive, rate, device, false, taken)) {
        WriteLabel(timeline, FactsAt(timeline, LABEL_START, ArchivePosition(archive), 0));
    }
}

void TakeUpTimeline(Timeline& timeline, const ArchiveFile& archive, uint32_t rate,
                    const char* device) {
    uint32_t taken = 0;
    OpenTimeline(timeline, archive, rate, device, true, taken);
}

void TakeUpEndedTimeline(Timeline& timeline, const ArchiveFile& archive, uint32_t rate,
                         uint32_t& taken) {
    taken = 0;
    OpenTimeline(timeline, archive, rate, "", false, taken);
}

void LabelLoss(Timeline& timeline, uint32_t archiveLength, LabelKind kind, uint32_t lostMs,
               uint32_t agoMs, const char* backAs) {
    if (archiveLength < WAV_HEADER_SIZE) {
        return;
    }
    LabelFacts facts = FactsAt(timeline, kind, archiveLength, agoMs);
    facts.lostMs = lostMs;
    facts.device = backAs;
    WriteLabel(timeline, facts);
}

void LabelOutage(Timeline& timeline, uint32_t archiveLength, bool full, uint32_t lastedMs,
                 uint32_t agoMs, const char* reason, bool kept) {
    if (archiveLength < WAV_HEADER_SIZE) {
        return;
    }
    LabelFacts facts =
        FactsAt(timeline, full ? LABEL_DISK_FULL : LABEL_OUT_OF_REACH, archiveLength, agoMs);
    facts.lostMs = lastedMs;
    facts.reason = reason;
    facts.kept = kept;
    WriteLabel(timeline, facts);
}

void LabelClock(Timeline& timeline, uint32_t archiveLength, LabelKind kind, const LocalTime& when,
                const ClockFacts& clock) {
    if (archiveLength < WAV_HEADER_SIZE) {
        return;
    }
    LabelFacts facts = FactsAt(timeline, kind, archiveLength, 0);
    facts.when = when;
    facts.clock = clock;
    WriteLabel(timeline, facts);
}

void LabelLabelsLost(Timeline& timeline, uint32_t archiveLength, LabelKind kind, uint32_t count) {
    if (archiveLength >= WAV_HEADER_SIZE && count > 0) {
        LabelFacts facts = FactsAt(timeline, kind, archiveLength, 0);
        facts.count = count;
        WriteLabel(timeline, facts);
    }
}

void ResumeTimeline(Timeline& timeline, uint32_t archiveLength) {
    if (timeline.state == TIMELINE_OFF || timeline.state == TIMELINE_FOREIGN) {
        return;
    }
    LabelsFound found;
    timeline.state =
        OpenLabels(timeline.labels, timeline.archivePath, archiveLength, timeline.rate, found);
    if (timeline.state == TIMELINE_KEPT && timeline.unwritten > 0) {
        const uint32_t unwritten = timeline.unwritten;
        timeline.unwritten = 0;
        LabelLabelsLost(timeline, archiveLength, LABEL_LABELS_UNWRITTEN, unwritten);
    }
}

void EndTimeline(Timeline& timeline, uint32_t archiveLength, uint32_t agoMs) {
    if (archiveLength >= WAV_HEADER_SIZE) {
        LabelFacts facts = FactsAt(timeline, LABEL_STOP, archiveLength, agoMs);
        facts.clock = timeline.deviceClock;
        WriteLabel(timeline, facts);
    }
    CloseLabels(timeline.labels);
    timeline.state = TIMELINE_OFF;
}

void CarryTimeline(Timeline& timeline, const char* leftPath, uint32_t leftLength,
                   const char* nextPath, uint32_t nextLength) {
    if (timeline.state == TIMELINE_OFF) {
        return;
    }
    LabelFacts goesOn = FactsAt(timeline, LABEL_GOES_ON, leftLength, 0);
    goesOn.name = nextPath;
    WriteLabel(timeline, goesOn);
    CloseLabels(timeline.labels);
    // The next file gets a timeline of its own even if the file left had none.
    strncpy(timeline.archivePath, nextPath, sizeof timeline.archivePath - 1);
    const uint32_t unwritten = timeline.unwritten;
    timeline.unwritten = 0;
    LabelsFound found;
    timeline.state = OpenLabels(timeline.labels, nextPath, nextLength, timeline.rate, found);
    LabelFacts continued = FactsAt(timeline, LABEL_CONTINUED, nextLength, 0);
    continued.name = leftPath;
    WriteLabel(timeline, continued);
    // The file left's labels that its timeline could not take.
    LabelLabelsLost(timeline, nextLength, LABEL_LABELS_UNWRITTEN, unwritten);
}

void JoinLabel(Timeline& timeline, uint32_t archiveLength, const char* line, uint32_t length) {
    LabelLine moved;
    // One that a join cut short by a crash wrote is not written again.
    if (MoveLabel(line, length, (archiveLength - WAV_HEADER_SIZE) / FRAME_BYTES, timeline.rate,
                  moved) &&
        !(timeline.rejoinTo > timeline.rejoinFrom &&
          HoldsLabel(timeline.labels, timeline.rejoinFrom, timeline.rejoinTo, moved.text))) {
        WriteLine(timeline, moved.text);
    }
}
