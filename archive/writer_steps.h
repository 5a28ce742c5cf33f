// The writer's own steps that its batches to the archive and to this PC's
// disk share: where a label stands, the slots given back once confirmed,
// the disk's state told, the outage ended, the seam told. Only the writer's
// thread calls them.
#pragma once

#include "writer.h"

// Where audio at `stream` in the recording's audio stands in the archive
// file being written.
uint32_t ArchiveLengthAt(const Writer& writer, uint64_t stream);
// The timeline a label at `stream` in the recording's audio belongs to, and
// `length`, where it stands in that timeline's file: the spill's while the
// audio after the archive's failure waits on this PC's disk.
Timeline& TimelineAt(Writer& writer, uint64_t stream, uint32_t& length);
// Writes the labels whose audio is on a disk, where that audio is.
void WriteDueLabels(Writer& writer);
// Labels that found no room are told once the others are written, where the
// audio claimed so far ends.
void TellLabelsLost(Writer& writer);
// `slots` written and confirmed are given back to the window, and the labels
// after them written.
void ReleaseSlotsWritten(Writer& writer, uint32_t slots);
// The slots written are claimed on the disk and given back to the window
// once a flush has confirmed them, their header written or not.
ArchiveResult ReleaseClaimed(Writer& writer, uint32_t slots);
// The writer's view of the disk, for the window.
void PublishDisk(Writer& writer);
// What waits on this PC's disk, for the window; under the writer's lock.
void TellKept(Writer& writer);
// A write, flush or header that failed ends nothing: what waits is kept,
// and tried again.
void Failed(Writer& writer, ArchiveResult result);
// Once what waited is written again, the timeline tells how long the
// archive was out of reach, and why, where the writing started again.
void EndOutage(Writer& writer);
// The recording went on in the next file: told in both timelines and to the
// window, the labels placed from where the next file begins.
void TellMove(Writer& writer, uint32_t base, uint64_t stream);

// What waits in the queue goes to this PC's disk, the spill made first if
// there is none; the slots are given back once its flush confirms them.
void SpillBatch(Writer& writer, uint32_t first, uint32_t slots);
// A part of the spill is joined to the archive, and its labels with it.
void JoinSpill(Writer& writer);
// All of the spill is in the archive, confirmed: it is removed.
void DropJoinedSpill(Writer& writer);

// What the join of audio waiting, while nothing is recorded, did or leaves.
enum IdleStep {
    IDLE_STEP_WAIT,    // nothing to do until woken or its next try
    IDLE_STEP_DONE,    // a step of its own: the next is decided at once
    IDLE_STEP_ARCHIVE, // the archive's steps, as while recording (or nothing joined)
};
// The window's requests to join or hold audio waiting, the archives it
// waits for tried, a join begun, finished or stopped.
IdleStep StepIdle(Writer& writer);
