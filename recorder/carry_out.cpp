#include "carry_out.h"

namespace {

RecordingEvent EventOf(EventKind kind) {
    RecordingEvent event = {};
    event.kind = kind;
    event.now = ReadClock();
    return event;
}

void CarryOut(Recording& recording, const Decisions& decisions);

void Flow(Recording& recording, const RecordingEvent& event) {
    Decisions decisions = {};
    FlowRecording(recording, event, decisions);
    CarryOut(recording, decisions);
}

// Labels go to the writer after the audio queued before them, or that many
// frames back (a silence is labelled where it began).
void QueueLabels(const Decisions& decisions, bool afterStore) {
    for (int n = 0; n < decisions.labelCount; n++) {
        if (decisions.labels[n].afterStore == afterStore) {
            QueueLabelOrder(decisions.labels[n]);
        }
    }
}

// The frames are stored, then what was heard in them is judged.
void Store(Recording& recording, const Decisions& decisions) {
    const StereoStats stats = StoreAudio(decisions.storeFrames, decisions.dropFrames);
    RecordingEvent stored = EventOf(EVENT_STORED);
    stored.frames = decisions.storeFrames;
    stored.dropped = decisions.dropFrames;
    stored.leftPeak = stats.left.peak;
    stored.rightPeak = stats.right.peak;
    Flow(recording, stored);
}

// Reset, the device hands back what it holds: stored in order, then closed.
void Close(Recording& recording) {
    ResetDevice();
    RecordingEvent drained = EventOf(EVENT_BUFFER);
    drained.drained = true;
    while (TakeHandedBack(drained.tag, drained.bytes)) {
        drained.queueFull = WriterQueueFull();
        Flow(recording, drained);
    }
    RecordingEvent closed = EventOf(EVENT_CLOSED);
    closed.close = CloseDevice();
    Flow(recording, closed);
}

void Open(Recording& recording) {
    RecordingEvent opened = EventOf(EVENT_OPENED);
    opened.open = OpenDevice(opened.renamedTo);
    Flow(recording, opened);
}

void CheckDisk(Recording& recording) {
    RecordingEvent disk = EventOf(EVENT_DISK);
    disk.disk = AskDisk();
    Flow(recording, disk);
}

// The one order: labels that stand before the audio, the audio, labels
// after it, then the window, the archive and the device, and last the disk.
void CarryOut(Recording& recording, const Decisions& decisions) {
    QueueLabels(decisions, false);
    if (decisions.storeFrames > 0) {
        Store(recording, decisions);
    }
    QueueLabels(decisions, true);
    if (decisions.flash) {
        FlashForAttention();
    }
    if (decisions.pauseArchive) {
        QueueArchivePause();
    }
    if (decisions.closeDevice) {
        Close(recording);
    }
    if (decisions.openDevice) {
        Open(recording);
    }
    if (decisions.checkSpace) {
        CheckDisk(recording);
    }
}

// The block's audio, just queued, is timed against the PC's clocks, and the
// marks due go after it. A loss labelled with the block broke the line of
// capture before it.
void KeepTime(Recording& recording, const Decisions& decisions, uint32_t postedAt) {
    if (recording.facts.monitoring || decisions.storeFrames == 0) {
        return;
    }
    for (int n = 0; n < decisions.labelCount; n++) {
        const LabelKind kind = decisions.labels[n].kind;
        if (kind == LABEL_GAP || kind == LABEL_STALL || kind == LABEL_LOST_DEVICE) {
            BreakWallClock(recording.clock);
        }
    }
    ClockMarks marks = {};
    TimeBlock(recording.clock, decisions.storeFrames, !decisions.dropFrames, postedAt,
              ReadWallClock(), marks);
    for (int n = 0; n < marks.count; n++) {
        QueueClockMark(marks.marks[n]);
    }
}

} // namespace

void BeginRecording(Recording& recording, uint32_t rate, bool monitoring, bool awaiting,
                    const char* device, const SilenceRule& silence) {
    Decisions decisions = {};
    StartRecording(recording, rate, monitoring, awaiting, device, silence, ReadClock(), decisions);
    CarryOut(recording, decisions);
}

void TakeBlock(Recording& recording, int tag, uint32_t bytes, uint32_t postedAt) {
    RecordingEvent buffer = EventOf(EVENT_BUFFER);
    buffer.tag = tag;
    buffer.bytes = bytes;
    buffer.postedAt = postedAt;
    buffer.queueFull = WriterQueueFull();
    Decisions decisions = {};
    FlowRecording(recording, buffer, decisions);
    // The buffer goes back to the device before the block is worked on; what
    // that brings joins the buffer's own decisions.
    if (decisions.requeue) {
        RecordingEvent requeued = EventOf(EVENT_REQUEUED);
        requeued.tag = tag;
        requeued.failed = !GiveBufferBack(tag, requeued.ringWasDry);
        FlowRecording(recording, requeued, decisions);
    }
    CarryOut(recording, decisions);
    KeepTime(recording, decisions, postedAt);
}

void WatchRecording(Recording& recording) {
    Flow(recording, EventOf(EVENT_TICK));
}

void EndTheRecording(Recording& recording) {
    Decisions closing = {};
    BeginStop(recording, closing);
    CarryOut(recording, closing);
    Decisions ending = {};
    EndRecording(recording, ReadClock(), ending);
    CarryOut(recording, ending);
}
