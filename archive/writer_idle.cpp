// The writer's work while nothing is recorded: audio that a Stop or a Close
// during an outage, or a crash, left waiting on this PC's disk is joined to
// its archive as soon as that archive can be had, tried every two seconds,
// as a Start's join joins it; a join stopped midway is undone, its audio
// waiting still, whole, so that nothing is lost and nothing joined twice.
#include "archive_steps.h"
#include "writer_steps.h"

#include <cstring>

namespace {

// How a try of the archive that a spill waits for went.
enum WaitingTry {
    WAITING_TAKEN, // the archive and the spill taken up: the join begins
    WAITING_OUT,   // the archive cannot be had yet: tried again
    WAITING_KEPT,  // not to be joined here: no archive named, or another file in its place
};

// The rate an archive is first opened at: an archive at another keeps its own.
constexpr uint32_t FIRST_RATE = 44100;

// The idle join's state for the window, and the file that audio waits in
// while its archive cannot be had. Idle again once nothing is looked for.
void TellIdleJoin(Writer& writer, const char* waitingPath) {
    LockWriter();
    writer.news.idleJoin = writer.idle.state;
    strcpy(writer.news.keptPath, waitingPath);
    TellKept(writer);
    if (writer.idle.state == IDLE_JOIN_OFF) {
        // A hold is answered by this.
        writer.asked.holdWaiting = false;
        if (!writer.asked.lookForWaiting) {
            SetWriterIdle(true);
        }
    }
    UnlockWriter();
}

// The archive the spill at `spillPath` waits for, opened as a Start opens
// it, and the spill found for it: only the very file it waits for, and only
// one that is there, for none is made here, not even the next of a full one
// (the Start that goes on in it joins the audio there).
WaitingTry TryWaiting(Writer& writer, const char* spillPath) {
    char path[PATH_SIZE];
    if (!ReadSpillOwner(spillPath, path, sizeof path)) {
        return WAITING_KEPT;
    }
    if (LookAtPath(path) != PATH_FILE) {
        return WAITING_OUT;
    }
    ArchiveFile& archive = writer.archive;
    CloseArchiveFile(archive);
    archive = {};
    strcpy(archive.path, path);
    uint32_t foundRate = 0;
    ArchiveResult opened = OpenArchiveFile(archive, FIRST_RATE, foundRate);
    if (opened == ARCHIVE_OTHER_RATE) {
        opened = OpenArchiveFile(archive, foundRate, foundRate);
    }
    // A file that cannot be opened now may be later; one that is no
    // archive to join, or a full one, never is.
    if (opened != ARCHIVE_OK) {
        return opened == ARCHIVE_CANNOT_OPEN || opened == ARCHIVE_WRITE_FAILED ? WAITING_OUT
                                                                               : WAITING_KEPT;
    }
    Spill& spill = writer.spill;
    if (FindSpill(spill, archive) != SPILL_JOINS) {
        CloseArchiveFile(archive);
        // A volume not yet told (Windows can give a serial of 0 to a program
        // just started) is asked again; another file in its place is kept.
        return archive.identity.volume == 0 ? WAITING_OUT : WAITING_KEPT;
    }
    // Both timelines as a Start's join takes them up, but for the start it
    // labels: no recording follows the audio joined.
    IdleJoin& idle = writer.idle;
    const uint32_t rate = archive.header.sampleRate;
    TakeUpTimeline(writer.timeline, archive, rate, "");
    idle.labelsFrom = writer.timeline.labels.length;
    idle.archiveFrom = ArchivePosition(archive);
    TakeUpEndedTimeline(spill.timeline, spill.file, rate, idle.spillLabelsFrom);
    // The writer as ReadyWriter readies it, with nothing queued.
    LockWriter();
    ClearQueue(writer.queue);
    writer.queue.queued = writer.queue.written =
        spill.partStream + spill.file.length - WAV_HEADER_SIZE;
    writer.rate = rate;
    writer.news.length = idle.archiveFrom;
    writer.news.seams = 0;
    strcpy(writer.news.path, archive.path);
    UnlockWriter();
    writer.outage = {};
    PublishDisk(writer);
    writer.fileBase = writer.resumedAt = idle.archiveFrom;
    writer.fileStream = 0;
    writer.labelsGivenUp = 0;
    writer.spillRefused = writer.outageKept = false;
    return WAITING_TAKEN;
}

// Each spill waiting is tried in turn, until one is taken up.
void LookForWaiting(Writer& writer) {
    char after[PATH_SIZE] = "";
    char spill[PATH_SIZE];
    char waiting[PATH_SIZE] = "";
    while (NextWaitingSpill(after, spill, sizeof spill)) {
        const WaitingTry tried = TryWaiting(writer, spill);
        if (tried == WAITING_TAKEN) {
            writer.idle.state = IDLE_JOIN_JOINING;
            TellIdleJoin(writer, writer.spill.firstPath);
            return;
        }
        if (tried == WAITING_OUT && waiting[0] == '\0') {
            strcpy(waiting, spill);
        }
        strcpy(after, spill);
    }
    // A spill that can never be joined here is not looked for again.
    writer.idle.state = waiting[0] != '\0' ? IDLE_JOIN_LOOKING : IDLE_JOIN_OFF;
    writer.idle.nextTry = WriterClock() + ARCHIVE_RETRY_MS;
    TellIdleJoin(writer, waiting);
}

// All of the spill is in the archive, confirmed, and removed: the archive
// is the user's again, its timeline ending with the spill's own labels.
// Others may wait still.
void EndIdleJoin(Writer& writer) {
    FinaliseArchive(writer.archive);
    CloseLabels(writer.timeline.labels);
    writer.idle.state = IDLE_JOIN_LOOKING;
    writer.idle.nextTry = WriterClock();
    TellIdleJoin(writer, "");
}

// A join stopped midway: its labels taken back from both timelines, then
// the archive cut back to where the join began, so that the next join,
// whoever makes it, finds the audio waiting as it was left. A timeline
// that failed mid-join keeps the archive as it is.
void StopIdleJoin(Writer& writer) {
    const IdleJoin& idle = writer.idle;
    if (writer.spill.open) {
        const auto back = [](Timeline& timeline, uint32_t length) {
            return timeline.state == TIMELINE_KEPT ? CutLabelsBack(timeline.labels, length)
                                                   : timeline.state != TIMELINE_FAILED;
        };
        const bool labelsBack = back(writer.timeline, idle.labelsFrom) &&
                                back(writer.spill.timeline, idle.spillLabelsFrom);
        // Past the 4 GB seam the join went on in another file.
        if (labelsBack && writer.news.seams == 0) {
            CutArchiveBack(writer.archive, idle.archiveFrom);
        }
        LeaveSpill(writer.spill);
    }
    FinaliseArchive(writer.archive);
    CloseLabels(writer.timeline.labels);
    writer.outage = {};
    PublishDisk(writer);
}

} // namespace

IdleStep StepIdle(Writer& writer) {
    IdleJoin& idle = writer.idle;
    LockWriter();
    const bool hold = writer.asked.holdWaiting;
    if (writer.asked.lookForWaiting && !hold && idle.state == IDLE_JOIN_OFF) {
        idle.state = IDLE_JOIN_LOOKING;
        idle.nextTry = WriterClock();
        // Told at once: a hold from now on waits for its answer.
        writer.news.idleJoin = idle.state;
    }
    writer.asked.lookForWaiting = false;
    UnlockWriter();
    if (hold) {
        if (idle.state == IDLE_JOIN_JOINING) {
            StopIdleJoin(writer);
        }
        idle.state = IDLE_JOIN_OFF;
        TellIdleJoin(writer, "");
        return IDLE_STEP_DONE;
    }
    switch (idle.state) {
    case IDLE_JOIN_OFF:
        break;
    case IDLE_JOIN_LOOKING:
        if (static_cast<int32_t>(WriterClock() - idle.nextTry) < 0) {
            return IDLE_STEP_WAIT;
        }
        LookForWaiting(writer);
        return idle.state == IDLE_JOIN_JOINING ? IDLE_STEP_DONE : IDLE_STEP_WAIT;
    case IDLE_JOIN_JOINING:
        if (!writer.spill.open && writer.outage.state == DISK_WELL) {
            EndIdleJoin(writer);
            return IDLE_STEP_DONE;
        }
        break;
    }
    // The archive's own steps, as while recording: a join, the archive
    // tried again after a failure.
    return IDLE_STEP_ARCHIVE;
}
