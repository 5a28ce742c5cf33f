// The timeline: the label file beside the archive, which marks where each
// recording starts and stops and where audio went missing. It never stops a
// recording: a label file that cannot be written is given up until the
// archive is taken up again or the next Start, and one that is not a label
// file is left untouched. Each label is written and flushed as its event
// happens, after the audio it refers to, at the archive's length given
// (bytes, its header included). Portable: no platform header.
#pragma once

#include "archive_file.h"
#include "label_file.h"
#include "label_text.h"
#include "timeline_status.h"

#include <cstdint>

struct Timeline {
    TimelineStatus state;
    LabelFile labels;
    // The archive file whose labels these are: after a move not yet told,
    // no longer the one being written.
    char archivePath[PATH_SIZE];
    // The recording's rate, which turns archive lengths into label times,
    // and its device, for the labels of its start and of the seam.
    uint32_t rate;
    char device[256];
    // Labels that could not be written while the label file failed: told
    // once it is taken up again.
    uint32_t unwritten;
    // The device's clock as measured, told by the stop label.
    ClockFacts deviceClock;
    // The lines a join cut short by a crash left where the audio kept on
    // this PC begins, from `rejoinFrom` to `rejoinTo` in the label file:
    // joined again, that audio's labels are not written twice.
    uint32_t rejoinFrom;
    uint32_t rejoinTo;
};

// What the platform gives the timeline: the local clock `agoMs` ago, and at
// a moment in the system's file time, each with its offset from UTC then.
LocalTime LocalTimeAgo(uint32_t agoMs);
LocalTime LocalTimeAt(uint64_t fileTime);

// Opens the label file beside the archive just opened and labels the start
// of a recording at `rate` on `device` (UTF-8). Before it, what a crash left
// of the archive's last recording is marked: no stop label, and audio no
// header claimed.
void StartTimeline(Timeline& timeline, const ArchiveFile& archive, uint32_t rate,
                   const char* device);
// The same, for an archive whose last recording goes on in audio that waited
// on this PC's disk, joined before the new recording's: no stop is missing
// here, and the start is labelled where that audio ends, in its own timeline.
// A join of it that a crash cut short left labels past where that audio
// begins in the archive, which still holds their audio: they are taken
// back, to be joined again with it, and those that stand where it begins
// are not joined twice.
void TakeUpTimeline(Timeline& timeline, const ArchiveFile& archive, uint32_t rate,
                    const char* device);
// The same for audio that waited on this PC's disk, joined with no
// recording after it: what a crash left of its recording is marked, and no
// start; `taken` is the label file's length before the marks.
void TakeUpEndedTimeline(Timeline& timeline, const ArchiveFile& archive, uint32_t rate,
                         uint32_t& taken);
// Labels `lostMs` of audio that never reached the archive (LABEL_GAP,
// LABEL_STALL, LABEL_LOST_DEVICE) where it would have been; the loss began
// `agoMs` ago. A lost device that came back under another name has it in
// `backAs`. A silence (LABEL_SILENCE, LABEL_SOUND with its length in
// `lostMs`) is labelled the same way, where it began or ended in the audio
// stored: no audio is lost to it.
void LabelLoss(Timeline& timeline, uint32_t archiveLength, LabelKind kind, uint32_t lostMs,
               uint32_t agoMs, const char* backAs);
// The archive could not be written from `agoMs` ago for `lastedMs`, its disk
// out of reach (with the system's `reason`) or `full`: labelled where the
// writing started again, at `archiveLength`. Nothing need be lost to it;
// its audio `kept` on this PC's disk is joined after the label.
void LabelOutage(Timeline& timeline, uint32_t archiveLength, bool full, uint32_t lastedMs,
                 uint32_t agoMs, const char* reason, bool kept);
// A mark of the clocks (LABEL_WALL_CLOCK and the rest) at `archiveLength`:
// its time is its own, `when`.
void LabelClock(Timeline& timeline, uint32_t archiveLength, LabelKind kind, const LocalTime& when,
                const ClockFacts& clock);
// A label line (`length` characters) of audio that waited on this PC's disk,
// now joined: the same text, where that audio stands in the archive.
void JoinLabel(Timeline& timeline, uint32_t archiveLength, const char* line, uint32_t length);
// `count` labels were lost (LABEL_LABELS_LOST: they found no room waiting
// for the disk; LABEL_LABELS_GIVEN_UP: with the audio given up): told where
// the audio claimed so far ends, at `archiveLength`.
void LabelLabelsLost(Timeline& timeline, uint32_t archiveLength, LabelKind kind, uint32_t count);
// The label file opened again, as the archive was after its disk failed: a
// handle on a disk that went away stays dead. A timeline given up for a
// failed write is taken up again, and tells the labels it could not write.
// `archiveLength` is the length of the timeline's own archive file.
void ResumeTimeline(Timeline& timeline, uint32_t archiveLength);
// The archive's writing ends (Stop, Close, log-off), which was `agoMs` ago:
// labels the stop and closes the label file.
void EndTimeline(Timeline& timeline, uint32_t archiveLength, uint32_t agoMs);
// The recording went on from the file `leftPath`, ending at `leftLength`,
// into `nextPath`: the one's last label and the other's first tell where.
void CarryTimeline(Timeline& timeline, const char* leftPath, uint32_t leftLength,
                   const char* nextPath, uint32_t nextLength);
