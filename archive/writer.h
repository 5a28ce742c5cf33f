// The writer: one thread beside the window that does all of the archive's
// file work while recording (audio, flushes, headers, the timeline's labels,
// the 4 GB seam, the free space), so that the window never waits on the
// disk. A disk that fails it ends nothing: the writer keeps what waits and
// tries again (outage.h). What crosses between the two threads is the write
// queue (write_queue.h), the window's requests and the writer's news, all
// handed over under one lock, and an event that wakes the writer when there
// is work.
#pragma once

#include "archive.h"
#include "timeline.h"

#include <cstdint>

// What the window knows of the writer, as it stood when last read.
struct WriterNews {
    // The archive's length as recorded: what is on the disk and what waits.
    uint32_t length;
    uint32_t waitingMs;
    // Times the recording went on in the next file, and the file written now.
    uint32_t seams;
    char path[PATH_SIZE];
    // How the archive's disk stands: since when it fails the writer, if it
    // does, and whether for want of room.
    DiskState disk;
    bool diskFull;
    uint32_t outageSince;
    // The system's reason for the last failure to write; the audio given up
    // when the window would not wait for the disk (`failure`).
    ArchiveResult failure;
    uint32_t error;
    uint32_t unwrittenMs;
    // The archive disk's free space after the last batch, if it could be asked.
    bool freeKnown;
    uint64_t freeBytes;
    // The timeline's state after the last batch: the writer writes its labels.
    TimelineStatus timeline;
    // Still writing what was queued, or finalising; once done, how
    // finalising went and what the header on the disk claims.
    bool busy;
    ArchiveResult finalised;
    uint32_t claimed;
};

// A recording begins, its archive open and its timeline started: the
// writer takes over the archive until EndWriting is done.
void BeginWriting(uint32_t rate);
// False while the queue is full: the audio is not stored.
bool QueueAudio(const StereoBlock& block, uint32_t frames);
bool QueueIsFull();
// A label, after the audio queued so far, or `framesBack` frames before its
// end; `atTick` is when its moment was.
void QueueLabelHere(LabelKind kind, uint32_t lostMs, uint32_t atTick, const char* backAs,
                    uint32_t framesBack);
// The recording pauses: the header of what is written goes to the disk.
void QueuePause();
// Everything queued is written, the archive finalised and its timeline
// ended: at once, or once the archive's disk is back.
void EndWriting();
// The window will not wait for the disk: what waits for it is given up.
void GiveUpWriting();
void ReadWriter(WriterNews& news);
// Waits at most `ms` for the writer to finish; true if it has.
bool WaitForWriter(uint32_t ms);
