#include "control.h"

#include "archive/archive.h"
#include "archive/timeline.h"
#include "capture/capture.h"
#include "caption.h"
#include "device_list.h"
#include "folder_question.h"
#include "options.h"
#include "recorder.h"
#include "recording.h"
#include "reports.h"
#include "store.h"
#include "window_text.h"

#include <algorithm>
#include <cstdio>

namespace {

// Often enough to count the seconds of a stall or a loss as they pass.
constexpr UINT WATCH_INTERVAL_MS = 250;

// The recording's decisions and all they rest on; idle between recordings.
Recording gRecording;
// The device the recording is for, as it was found when last opened.
DeviceChoice gRecordingDevice;
// The rate of the last Start; it stays for the next.
uint32_t gSelectedRate = 44100;
// The file field as Start read it, whole, however long.
char gTypedPath[FIELD_SIZE];
// The silence alarm of the recordings to come.
SilenceRule gSilenceRule = {DEFAULT_SILENCE_LEVEL, DEFAULT_SILENCE_SECONDS};

// Idle has Start enabled and Stop disabled; recording the reverse. The button
// about to be disabled hands the focus to the other, so that the keyboard is
// never left on a control that does nothing.
void ShowButtons(HWND window, bool recording) {
    HWND start = GetDlgItem(window, ID_START);
    HWND stop = GetDlgItem(window, ID_STOP);
    HWND enabled = recording ? stop : start;
    HWND disabled = recording ? start : stop;
    EnableWindow(enabled, TRUE);
    if (GetFocus() == disabled) {
        SendMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(enabled), TRUE);
    }
    EnableWindow(disabled, FALSE);
}

void Report(HWND window, ArchiveResult result, const char* path, uint32_t foundRate) {
    ArchiveReport report = {result, path, gSelectedRate, foundRate, 0, 0, false, ""};
    ArchiveClaims(report.length, report.claimed);
    const uint32_t error = result == ARCHIVE_CANNOT_OPEN ? ArchiveOpenError() : ArchiveWriteError();
    report.diskFull = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
    report.reason = SystemReason(error);
    ShowMessage(window, FormatArchiveReport(report), MB_OK);
}

// The archive's length `framesBack` frames ago; the start of the file's
// audio if that was in the full file before the seam.
uint32_t LengthBack(uint32_t framesBack) {
    const uint32_t length = ArchivePosition();
    const uint64_t back = uint64_t{framesBack} * FRAME_BYTES;
    return length < WAV_HEADER_SIZE + back ? std::min(length, WAV_HEADER_SIZE)
                                           : length - static_cast<uint32_t>(back);
}

void WriteLabels(const Decisions& decisions, bool afterStore) {
    for (int n = 0; n < decisions.labelCount; n++) {
        const LabelOrder& order = decisions.labels[n];
        if (order.afterStore == afterStore) {
            LabelLoss(LengthBack(order.framesBack), order.kind, order.lostMs,
                      GetTickCount() - order.beganAt, order.backAs);
        }
    }
}

RecordingEvent EventOf(EventKind kind) {
    RecordingEvent event = {};
    event.kind = kind;
    event.now = GetTickCount();
    return event;
}

void CarryOut(HWND window, const Decisions& decisions);

// Reset, the device hands back what it holds: stored in order, then closed.
void CloseDevice(HWND window) {
    ResetCapture();
    RecordingEvent drained = EventOf(EVENT_BUFFER);
    drained.drained = true;
    while (TakeDrainedBuffer(drained.tag, drained.bytes)) {
        Decisions decisions = {};
        FlowRecording(gRecording, drained, decisions);
        CarryOut(window, decisions);
    }
    RecordingEvent closed = EventOf(EVENT_CLOSED);
    closed.close = CloseCapture();
    Decisions decisions = {};
    FlowRecording(gRecording, closed, decisions);
    CarryOut(window, decisions);
}

void OpenDevice(HWND window) {
    RecordingEvent opened = EventOf(EVENT_OPENED);
    opened.open = OpenCapture(gRecordingDevice, gSelectedRate, window, true, opened.renamedTo);
    Decisions decisions = {};
    FlowRecording(gRecording, opened, decisions);
    CarryOut(window, decisions);
}

// The frames are stored, then what was heard in them is judged.
void Store(HWND window, uint32_t frames) {
    StereoStats stats;
    if (!StoreFrames(window, frames, gSelectedRate, stats)) {
        return;
    }
    RecordingEvent stored = EventOf(EVENT_STORED);
    stored.frames = frames;
    stored.leftPeak = stats.left.peak;
    stored.rightPeak = stats.right.peak;
    Decisions decisions = {};
    FlowRecording(gRecording, stored, decisions);
    CarryOut(window, decisions);
}

void CheckSpace(HWND window) {
    RecordingEvent space = EventOf(EVENT_FREE_SPACE);
    space.known = ArchiveFreeSpace(ArchivePath(), space.freeBytes);
    Decisions decisions = {};
    FlowRecording(gRecording, space, decisions);
    CarryOut(window, decisions);
}

void CarryOut(HWND window, const Decisions& decisions) {
    WriteLabels(decisions, false);
    if (decisions.storeFrames > 0) {
        Store(window, decisions.storeFrames);
    }
    WriteLabels(decisions, true);
    if (decisions.flash) {
        FlashOnce(window);
    }
    if (decisions.pauseArchive) {
        PauseArchive();
    }
    if (decisions.closeDevice) {
        CloseDevice(window);
    }
    if (decisions.openDevice) {
        OpenDevice(window);
    }
    if (decisions.checkSpace) {
        CheckSpace(window);
    }
}

// Stop, Close and log-off alike, in this order: the buttons, the device and
// what it still holds, the losses under way, the archive, its timeline.
ArchiveResult Stop(HWND window) {
    ShowButtons(window, false);
    Decisions closing = {};
    BeginStop(gRecording, closing);
    CarryOut(window, closing);
    KillTimer(window, WATCH_TIMER);
    Decisions ending = {};
    EndRecording(gRecording, GetTickCount(), ending);
    CarryOut(window, ending);
    const uint32_t length = ArchivePosition();
    const ArchiveResult finalised = FinaliseArchive();
    // A failed write is the news, whatever the header's fate.
    const ArchiveResult failure = TakeWriteFailure();
    const ArchiveResult result = failure != ARCHIVE_OK ? failure : finalised;
    EndTimeline(length);
    KeepSystemAwake(false);
    ShowItemText(window, ID_LEFT_LEVEL, "");
    ShowCaption(window, gRecording.facts, false);
    // Devices may have come or gone while recording.
    ListDevices(window);
    return result;
}

// A write that failed ends the recording once its message is handled.
void StopOnFailure(HWND window) {
    if (WriteFailed() && RecordingUnderWay()) {
        const ArchiveResult result = Stop(window);
        Report(window, result, ArchivePath(), 0);
    }
}

// A scheduled task starts its program below normal priority; a recording
// must not lose audio to the machine's other work, however it was started.
void TakeRecordingPriority() {
    const DWORD priority = GetPriorityClass(GetCurrentProcess());
    if (priority == IDLE_PRIORITY_CLASS || priority == BELOW_NORMAL_PRIORITY_CLASS) {
        SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
    }
}

// What Start says when the device would not open, attended.
void ReportDevice(HWND window, OpenResult result) {
    char text[160] = "Wave Error!";
    if (result == OPEN_ABSENT) {
        snprintf(text, sizeof text, "Wave Error!\n%s", FormatAbsentDevice(gRecordingDevice));
    }
    ShowMessage(window, text, MB_OK);
}

} // namespace

bool RecordingUnderWay() {
    return gRecording.phase != PHASE_IDLE;
}

void SetSilenceAlarm(int32_t levelTenths, uint32_t seconds) {
    gSilenceRule = {levelTenths, seconds};
}

void StartFromWindow(HWND window, bool attended) {
    const LRESULT rate = SendDlgItemMessageW(window, ID_RATE_LIST, CB_GETCURSEL, 0, 0);
    if (rate >= 0 && rate < RATE_COUNT) {
        gSelectedRate = RATES[rate];
    }
    // The name is judged, and its folder made, before the device is opened:
    // a refusal or a No starts and changes nothing.
    ReadItemText(window, ID_FILE_NAME, gTypedPath, sizeof gTypedPath);
    if (!PathFits(gTypedPath)) {
        Report(window, ARCHIVE_PATH_TOO_LONG, gTypedPath, 0);
        return;
    }
    if (gTypedPath[0] != '\0' && !ReadyArchiveFolder(window, gTypedPath, attended)) {
        return;
    }
    gRecordingDevice = ChosenDevice(window);
    const char* renamed = nullptr;
    const OpenResult opened = OpenCapture(gRecordingDevice, gSelectedRate, window, false, renamed);
    // Nobody may be there to connect the device, or to free it, and press
    // Start again: the recording begins now and waits for it.
    const bool awaiting = opened != OPEN_STARTED && !attended && gRecordingDevice.name[0] != '\0';
    if (opened != OPEN_STARTED && !awaiting) {
        // Messages that arrive while the box is up find the recorder idle.
        ReportDevice(window, opened);
        return;
    }
    uint32_t foundRate = 0;
    const ArchiveResult result = OpenArchive(gTypedPath, gSelectedRate, foundRate);
    if (result != ARCHIVE_OK && result != ARCHIVE_NEXT_FILE) {
        CloseCapture();
        Report(window, result, ArchivePath(), foundRate);
        return;
    }
    if (result == ARCHIVE_NEXT_FILE) {
        ShowItemText(window, ID_FILE_NAME, ArchivePath());
    }
    TakeRecordingPriority();
    // A recording that waits for its device labels the device it waits for.
    StartTimeline(ArchivePath(), ArchivePosition(), gSelectedRate, gRecordingDevice.name);
    KeepSystemAwake(true);
    Decisions decisions = {};
    StartRecording(gRecording, gSelectedRate, gTypedPath[0] == '\0', awaiting,
                   gRecordingDevice.name, gSilenceRule, GetTickCount(), decisions);
    SetTimer(window, WATCH_TIMER, WATCH_INTERVAL_MS, nullptr);
    CarryOut(window, decisions);
    // The caption first: whoever sees the buttons swapped sees it too.
    ShowCaption(window, gRecording.facts, true);
    ShowButtons(window, true);
}

void StopFromWindow(HWND window) {
    const ArchiveResult result = Stop(window);
    if (result != ARCHIVE_OK) {
        Report(window, result, ArchivePath(), 0);
    }
}

void AskToClose(HWND window) {
    // The question's own message loop may bring another Close.
    static bool asking = false;
    if (asking) {
        return;
    }
    if (RecordingUnderWay()) {
        asking = true;
        // No is the default: a stray Enter keeps the recording going. The
        // recording goes on while the question is up: its blocks arrive
        // through the box's own message loop.
        const int answer =
            ShowMessage(window, "Harkwell is recording. Stop the recording and close?",
                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        asking = false;
        if (answer != IDYES) {
            return;
        }
        // The report is read before the program ends, not closed by its end.
        StopFromWindow(window);
    }
    DestroyWindow(window);
}

void EndForSession(HWND window) {
    if (RecordingUnderWay()) {
        Stop(window);
    }
    DestroyWindow(window);
}

void HandleBlockReady(HWND window, LPARAM tag) {
    RecordingEvent buffer = EventOf(EVENT_BUFFER);
    if (!RecordingUnderWay() || !TakeBuffer(tag, buffer.bytes)) {
        return;
    }
    buffer.tag = static_cast<int>(tag);
    buffer.postedAt = static_cast<uint32_t>(GetMessageTime());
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
    StopOnFailure(window);
}

void HandleWatchTick(HWND window) {
    if (!RecordingUnderWay()) {
        return;
    }
    Decisions decisions = {};
    FlowRecording(gRecording, EventOf(EVENT_TICK), decisions);
    CarryOut(window, decisions);
    ShowCaption(window, gRecording.facts, true);
    StopOnFailure(window);
}
