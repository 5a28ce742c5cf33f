// The writer: one thread beside the window that does all of the archive's
// file work while recording (audio, flushes, headers, the timeline's labels,
// the 4 GB seam, the free space), so that the window never waits on the
// disk. A disk that fails it ends nothing: the writer keeps what waits and
// tries again (outage.h). Portable: no platform header; the thread, its
// lock and its events are the platform's (win32/writer_thread.h).
#pragma once

#include "archive_file.h"
#include "spill.h"
#include "timeline.h"
#include "write_queue.h"

#include <cstdint>

// Audio that waits on this PC's disk while nothing is recorded (left by a
// Stop or a Close during an outage, or by a crash): the writer looks for
// its archives every two seconds and joins it to the first that can be had,
// as a Start's join would.
enum IdleJoinState {
    IDLE_JOIN_OFF,     // nothing looked for: a recording, or none waits
    IDLE_JOIN_LOOKING, // some waits for an archive not to be had yet
    IDLE_JOIN_JOINING, // an archive taken up, its audio being joined
};

// The writer's own record of it.
struct IdleJoin {
    IdleJoinState state;
    // When the archives of the audio waiting are tried again.
    uint32_t nextTry;
    // The archive's length and its label file's when taken up, and the
    // spill's last label file's before the take-up marked it: a join stopped
    // midway is cut back to them, its audio waiting still, whole.
    uint32_t archiveFrom;
    uint32_t labelsFrom;
    uint32_t spillLabelsFrom;
};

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
    // Audio kept on this PC's disk for the archive, not yet joined to it;
    // once the recording ended with audio waiting, the file it waits in.
    uint64_t keptBytes;
    char keptPath[PATH_SIZE];
    // Audio joined while nothing is recorded: looked for, or being joined
    // (`keptPath` waits for its archive while that is out of reach).
    IdleJoinState idleJoin;
    // What waits goes to this PC's disk: a save ends without the archive.
    bool keeping;
    // The timeline's state after the last batch: the writer writes its labels.
    TimelineStatus timeline;
    // Still writing what was queued, or finalising; once done, how
    // finalising went and what the header on the disk claims.
    bool busy;
    ArchiveResult finalised;
    uint32_t claimed;
};

// What the window asks of the writer.
struct WriterRequests {
    bool pause;             // the header of what is written to the disk: the recording pauses
    bool end;               // finish once all is written
    bool giveUp;            // give up what waits for a disk that does not come back
    uint32_t endAt;         // when the recording stopped, on the writer's clock
    ClockFacts deviceClock; // the device's clock as measured, for the stop label
    bool lookForWaiting;    // nothing is recorded: join what waits on this PC's disk
    bool holdWaiting;       // a Start, Close or log-off: stop and undo a join under way
};

// Everything of the writer, in one record. What crosses between the two
// threads is `queue`, `rate`, `asked` and `news`, read and changed only
// under the writer's lock (LockWriter), which is held for the accounting
// only. A slot's audio in `audio` is the window's until it commits the
// slot, then the writer's until it releases it, and is copied outside the
// lock. The rest is the writer's own while `news.busy` or a join of
// waiting audio is under way, and the window's otherwise: the window sets
// it up at Start, once HoldWaitingAudio is answered, and ReadyWriter hands
// it over by setting `news.busy` under the lock; the writer reads
// `news.busy` under the lock before it touches any of it but its own
// `idle`, and hands it back by clearing it there once its last step is
// done.
struct Writer {
    WriteQueue queue;
    // The recording's rate, which turns waiting bytes into time.
    uint32_t rate;
    WriterRequests asked;
    // `length` here is the file's own, without what waits.
    WriterNews news;

    StereoBlock audio[QUEUE_BLOCKS];

    ArchiveFile archive;
    Timeline timeline;
    // How the archive's disk stands.
    Outage outage;
    // Where the file being written began in the recording's stream of audio,
    // and its length then, which place the labels.
    uint64_t fileStream;
    uint32_t fileBase;
    // Where the writing started again after a failure, where its outage is
    // labelled.
    uint32_t resumedAt;
    // Labels given up with the audio that waited: told where the audio ends.
    uint32_t labelsGivenUp;
    // What waits for the archive on this PC's disk, the block being joined,
    // whether this outage's spill could not be made, and whether its audio
    // went to one (its label says so).
    Spill spill;
    StereoBlock joining;
    bool spillRefused;
    bool outageKept;
    // This PC's disk would not give the spill's audio back: no fault of the
    // archive's, which stays as it is; read again from `spillNextRead` on.
    bool spillUnread;
    uint32_t spillNextRead;
    // The most a part of the spill holds, its header included: 0 for a
    // WAV's own 4 GiB; the tests make it small.
    uint32_t spillPartLimit;
    // What waits on this PC's disk joined while nothing is recorded.
    IdleJoin idle;
};

// What the platform does for the writer.
void LockWriter();
void UnlockWriter();
// There is work for the writer.
void WakeWriter();
// Set while the writer has nothing left to do for the recording and holds
// no archive for audio that waited; set and cleared under the lock, with
// `news.busy` and `news.idleJoin`.
void SetWriterIdle(bool idle);
// GetTickCount's clock.
uint32_t WriterClock();

// The window's side. A recording begins, its archive open and its timeline
// started: the writer takes over the archive until EndWriting is done.
void ReadyWriter(Writer& writer, uint32_t rate);
// Before it, with the archive just opened: its timeline started, and audio
// that a recording to it left waiting on this PC's disk taken up, to be
// joined before the new recording's (SPILL_JOINS).
SpillFound StartArchiveTimeline(Writer& writer, uint32_t rate, const char* device);
// False while the queue is full: the audio is not stored.
bool QueueAudio(Writer& writer, const StereoBlock& block, uint32_t frames);
bool QueueIsFull(Writer& writer);
// A label, after the audio queued so far, or `framesBack` frames before its
// end; `atTick` is when its moment was.
void QueueLabelHere(Writer& writer, LabelKind kind, uint32_t lostMs, uint32_t atTick,
                    const char* backAs, uint32_t framesBack);
// A mark of the clocks (LABEL_WALL_CLOCK and the rest), `framesBack` frames
// before the end of the audio queued so far, at `when`.
void QueueClockLabel(Writer& writer, LabelKind kind, const LocalTime& when, const ClockFacts& clock,
                     uint32_t framesBack);
// The recording pauses: the header of what is written goes to the disk,
// once the disk takes it.
void QueuePause(Writer& writer);
// Everything queued is written, the archive finalised and its timeline
// ended: at once, or once the archive's disk is back.
void EndWriting(Writer& writer, const ClockFacts& deviceClock = {});
// The window will not wait for the disk: what waits for it is given up.
void GiveUpWriting(Writer& writer);
void ReadWriter(const Writer& writer, WriterNews& news);

// Nothing is recorded: audio waiting on this PC's disk is joined to its
// archive once that can be had, tried every two seconds.
void JoinWaitingAudio(Writer& writer);
// Before a Start, and as the program ends: a join of waiting audio under
// way is stopped and undone, its audio waiting still, and none is looked
// for until JoinWaitingAudio. The archive is the window's once the writer
// is idle again (WaitForWriter).
void HoldWaitingAudio(Writer& writer);

// The writer's side: one step of its work; false when there is nothing to
// do until it is woken, or its next try is due (WriterSleepMs), and at once
// while the writer is idle, whatever woke it.
bool WorkOnce(Writer& writer);
// How long the writer may sleep unless woken: forever while the disk is
// well; until its next try otherwise.
uint32_t WriterSleepMs(const Writer& writer);
constexpr uint32_t SLEEP_UNTIL_WOKEN = UINT32_MAX;
