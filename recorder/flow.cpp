#include "flow.h"

#include "archive/writer.h"
#include "capture/capture.h"
#include "caption.h"
#include "recording.h"
#include "store.h"

namespace {

// The recording's decisions and all they rest on; idle between recordings.
Recording gRecording;
// The device the recording is for, as it was found when last opened.
DeviceChoice gFlowDevice;
// The rate of the recording under way.
uint32_t gFlowRate;

RecordingEvent EventOf(EventKind kind) {
    RecordingEvent event = {};
    event.kind = kind;
    event.now = GetTickCount();
    return event;
}

// Labels go to the writer after the audio queued before them, or that many
// frames back (a silence is labelled where it began).
void WriteLabels(const Decisions& decisions, bool afterStore) {
    for (int n = 0; n < decisions.labelCount; n++) {
        const LabelOrder& order = decisions.labels[n];
        if (order.afterStore == afterStore) {
            QueueLabelHere(order.kind, order.lostMs, order.beganAt, order.backAs, order.framesBack);
        }
    }
}

void CarryOut(HWND window, const Decisions& decisions);

void Flow(HWND window, const RecordingEvent& event) {
    Decisions decisions = {};
    FlowRecording(gRecording, event, decisions);
    CarryOut(window, decisions);
}

// Reset, the device hands back what it holds: stored in order, then closed.
void CloseDevice(HWND window) {
    ResetCapture();
    RecordingEvent drained = EventOf(EVENT_BUFFER);
    drained.drained = true;
    while (TakeDrainedBuffer(drained.tag, drained.bytes)) {
        drained.queueFull = QueueIsFull();
        Flow(window, drained);
    }
    RecordingEvent closed = EventOf(EVENT_CLOSED);
    closed.close = CloseCapture();
    Flow(window, closed);
}

void OpenDevice(HWND window) {
    RecordingEvent opened = EventOf(EVENT_OPENED);
    opened.open = OpenCapture(gFlowDevice, gFlowRate, window, true, opened.renamedTo);
    Flow(window, opened);
}

// The writer's news: the disk's free space as it last asked, and the audio
// waiting for it. The window never asks the disk itself while recording.
void CheckDisk(HWND window) {
    WriterNews news;
    ReadWriter(news);
    RecordingEvent disk = EventOf(EVENT_DISK);
    disk.known = news.freeKnown;
    disk.freeBytes = news.freeBytes;
    disk.waitingMs = news.waitingMs;
    Flow(window, disk);
    ShowSeam(window);
}

// The frames are stored, then what was heard in them is judged.
void Store(HWND window, const Decisions& decisions) {
    const StereoStats stats =
        StoreFrames(window, decisions.storeFrames, gFlowRate, decisions.dropFrames);
    RecordingEvent stored = EventOf(EVENT_STORED);
    stored.frames = decisions.storeFrames;
    stored.leftPeak = stats.left.peak;
    stored.rightPeak = stats.right.peak;
    Flow(window, stored);
}

void CarryOut(HWND window, const Decisions& decisions) {
    WriteLabels(decisions, false);
    if (decisions.storeFrames > 0) {
        Store(window, decisions);
    }
    WriteLabels(decisions, true);
    if (decisions.flash) {
        FlashOnce(window);
    }
    if (decisions.pauseArchive) {
        QueuePause();
    }
    if (decisions.closeDevice) {
        CloseDevice(window);
    }
    if (decisions.openDevice) {
        OpenDevice(window);
    }
    if (decisions.checkSpace) {
        CheckDisk(window);
    }
}

} // namespace

void BeginFlow(HWND window, uint32_t rate, bool monitoring, bool awaiting,
               const DeviceChoice& device, const SilenceRule& silence) {
    gFlowDevice = device;
    gFlowRate = rate;
    Decisions decisions = {};
    StartRecording(gRecording, rate, monitoring, awaiting, device.name, silence, GetTickCount(),
                   decisions);
    CarryOut(window, decisions);
}

bool FlowUnderWay() {
    return gRecording.phase != PHASE_IDLE;
}

void FlowBlockReady(HWND window, LPARAM tag) {
    RecordingEvent buffer = EventOf(EVENT_BUFFER);
    if (!FlowUnderWay() || !TakeBuffer(tag, buffer.bytes)) {
        return;
    }
    buffer.tag = static_cast<int>(tag);
    buffer.postedAt = static_cast<uint32_t>(GetMessageTime());
    buffer.queueFull = QueueIsFull();
    Decisions decisions = {};
    FlowRecording(gRecording, buffer, decisions);
    // The buffer goes back to the device before the block is worked on.
    if (decisions.requeue) {
        RecordingEvent requeued = EventOf(EVENT_REQUEUED);
        requeued.tag = buffer.tag;
        requeued.failed = !RequeueBuffer(tag, requeued.ringWasDry);
        FlowRecording(gRecording, requeued, decisions);
    }
    CarryOut(window, decisions);
    ShowCaption(window, gRecording.facts, true);
}

void FlowTick(HWND window) {
    if (!FlowUnderWay()) {
        return;
    }
    Flow(window, EventOf(EVENT_TICK));
    ShowSeam(window);
    ShowCaption(window, gRecording.facts, true);
}

void EndFlow(HWND window) {
    Decisions closing = {};
    BeginStop(gRecording, closing);
    CarryOut(window, closing);
    Decisions ending = {};
    EndRecording(gRecording, GetTickCount(), ending);
    CarryOut(window, ending);
}

const CaptionFacts& FlowFacts() {
    return gRecording.facts;
}
