// The timeline: the label file beside the archive, which marks where each
// recording starts and stops and where audio went missing.
#pragma once

#include "label_text.h"

#include <cstdint>

// The label file of the archive being written. It never stops a recording:
// a label file that cannot be written is given up until the next Start, and
// one that is not a label file is left untouched. Each label is written and
// flushed as its event happens, after the audio it refers to, at the
// archive's length given (bytes, its header included).
enum TimelineStatus {
    TIMELINE_OFF,     // no recording, or one that stores nothing
    TIMELINE_KEPT,    // each label is on the disk as it happens
    TIMELINE_FAILED,  // the label file cannot be written
    TIMELINE_FOREIGN, // a file of the label file's name is something else
};

// Opens the label file beside the archive at `archivePath`, `archiveLength`
// long, and labels the start of a recording at `rate` on `device` (UTF-8).
// Before it, what a crash left of the archive's last recording is marked: no
// stop label, and audio no header claimed.
void StartTimeline(const char* archivePath, uint32_t archiveLength, uint32_t rate,
                   const char* device);
// Labels `lostMs` of audio that never reached the archive (LABEL_GAP,
// LABEL_STALL, LABEL_LOST_DEVICE) where it would have been; the loss began
// `agoMs` ago. A lost device that came back under another name has it in
// `backAs`. A silence (LABEL_SILENCE, LABEL_SOUND with its length in
// `lostMs`) is labelled the same way, where it began or ended in the audio
// stored: no audio is lost to it.
void LabelLoss(uint32_t archiveLength, LabelKind kind, uint32_t lostMs, uint32_t agoMs,
               const char* backAs);
// The archive could not be written from `agoMs` ago for `lastedMs`, its disk
// out of reach (with the system's `reason`) or `full`: labelled where the
// writing started again, at `archiveLength`. Nothing need be lost to it.
void LabelOutage(uint32_t archiveLength, bool full, uint32_t lastedMs, uint32_t agoMs,
                 const char* reason);
// `count` labels found no room waiting for the disk: told where the audio
// claimed so far ends, at `archiveLength`.
void LabelLabelsLost(uint32_t archiveLength, uint32_t count);
// The label file opened again, as the archive was after its disk failed: a
// handle on a disk that went away stays dead. A timeline given up for a
// failed write is taken up again.
void ResumeTimeline(const char* archivePath, uint32_t archiveLength);
// The archive's writing ends (Stop, Close, log-off), which was `agoMs` ago:
// labels the stop and closes the label file.
void EndTimeline(uint32_t archiveLength, uint32_t agoMs);
// The recording went on from the full file `fullPath`, ending at
// `fullLength`, into `nextPath`: the one's last label and the other's first
// tell where.
void CarryTimeline(const char* fullPath, uint32_t fullLength, const char* nextPath,
                   uint32_t nextLength);
TimelineStatus TimelineState();
