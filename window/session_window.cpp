#include "session_window.h"

#include "archive/archive.h"
#include "archive/timeline.h"
#include "archive/writer.h"
#include "caption_window.h"
#include "capture/capture.h"
#include "controls.h"
#include "device_list.h"
#include "folder_question.h"
#include "messages.h"
#include "recorder/options.h"
#include "recorder/reports.h"
#include "recorder/session.h"
#include "recording_window.h"
#include "remembered_window.h"
#include "store.h"
#include "window_text.h"

#include <cstdio>

namespace {

// Often enough to count the seconds of a stall, a loss or a save as they pass.
constexpr UINT WATCH_INTERVAL_MS = 250;

// The rate of the last Start; it stays for the next.
uint32_t gSelectedRate = 44100;
// The file field as Start read it, whole, however long.
char gTypedPath[FIELD_SIZE];
// The device the last Start chose.
DeviceChoice gStartDevice;
// The session: idle, recording or saving, and what follows the save.
Session gSession;
// The writer's news as the window last read it, for the save and its report.
WriterNews gSaveNews;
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

// What the archive refused at Start: nothing was written.
void ReportRefusal(HWND window, ArchiveResult result, const char* path, uint32_t foundRate) {
    ArchiveReport report = {result, path, gSelectedRate, foundRate, 0, 0, false, "", 0};
    report.reason = SystemReason(ArchiveOpenError());
    ShowMessage(window, FormatArchiveReport(report), MB_OK);
}

// How the save went, told when it went wrong: a failed write is the news,
// whatever the header's fate, with the audio that did not reach the disk.
void ReportSave(HWND window) {
    const ArchiveResult result =
        gSaveNews.failure != ARCHIVE_OK ? gSaveNews.failure : gSaveNews.finalised;
    if (result == ARCHIVE_OK) {
        return;
    }
    ArchiveReport report = {
        result, gSaveNews.path,       gSelectedRate, 0, gSaveNews.length, gSaveNews.claimed, false,
        "",     gSaveNews.unwrittenMs};
    report.diskFull =
        gSaveNews.error == ERROR_DISK_FULL || gSaveNews.error == ERROR_HANDLE_DISK_FULL;
    report.reason = SystemReason(gSaveNews.error);
    ShowMessage(window, FormatArchiveReport(report), MB_OK);
}

void ShowSavingCaption(HWND window) {
    CaptionFacts facts = FlowFacts();
    facts.saving = gSession.phase == SESSION_SAVING;
    // Rounded up: a save under way never says 0 s.
    facts.savingSeconds = (gSaveNews.waitingMs + 999) / 1000;
    ShowCaption(window, facts, false);
}

// Windows Vista and later show why the program holds the end of the session
// up, from when it is asked until the save is done or the end called off.
void ShowEndReason(HWND window, bool holding) {
    using Create = BOOL(WINAPI*)(HWND, LPCWSTR);
    using Destroy = BOOL(WINAPI*)(HWND);
    const HMODULE user = GetModuleHandleW(L"user32.dll");
    if (holding) {
        const Create create = reinterpret_cast<Create>(
            reinterpret_cast<void*>(GetProcAddress(user, "ShutdownBlockReasonCreate")));
        if (create != nullptr) {
            create(window, L"Saving the recording");
        }
        return;
    }
    const Destroy destroy = reinterpret_cast<Destroy>(
        reinterpret_cast<void*>(GetProcAddress(user, "ShutdownBlockReasonDestroy")));
    if (destroy != nullptr) {
        destroy(window);
    }
}

// Stop, Close, a failure and log-off alike, once the session is saving, in
// this order: the buttons, the device and what it still holds, the losses
// under way, then the writer saves what is queued, finalises the archive
// and ends its timeline (FinishSaving).
void BeginSaving(HWND window) {
    // The caption first: whoever sees the buttons given back sees it too.
    ReadWriter(gSaveNews);
    ShowSavingCaption(window);
    ShowButtons(window, false);
    EndFlow();
    EndWriting();
    ReadWriter(gSaveNews);
    ShowSavingCaption(window);
}

void StartNow(HWND window, bool attended);

void FinishSaving(HWND window, bool report) {
    const SessionAction after = SaveEnded(gSession);
    if (ReleaseEnd(gSession)) {
        ShowEndReason(window, false);
    }
    KillTimer(window, WATCH_TIMER);
    KeepSystemAwake(false);
    ShowItemText(window, ID_LEFT_LEVEL, "");
    ShowSavingCaption(window);
    // The file the writer ended in, should it have gone on at the seam lately.
    ShowSeam(window);
    // Devices may have come or gone while recording.
    ListDevices(window);
    if (report) {
        ReportSave(window);
    }
    if (after == SESSION_CLOSE) {
        DestroyWindow(window);
    } else if (after == SESSION_START || after == SESSION_START_UNATTENDED) {
        StartNow(window, after == SESSION_START);
    }
}

// A write that failed ends the recording: the writer has dropped the rest.
void StopOnFailure(HWND window) {
    ReadWriter(gSaveNews);
    if (gSaveNews.failure != ARCHIVE_OK && DecideFailure(gSession) == SESSION_SAVE) {
        BeginSaving(window);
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
        snprintf(text, sizeof text, "Wave Error!\n%s", FormatAbsentDevice(gStartDevice));
    }
    ShowMessage(window, text, MB_OK);
}

// Start, as the session decided: a person at the window (`attended`) is
// asked and told; the command line's start waits for a device nobody is
// there to connect.
void StartNow(HWND window, bool attended) {
    const LRESULT rate = SendDlgItemMessageW(window, ID_RATE_LIST, CB_GETCURSEL, 0, 0);
    if (rate >= 0 && rate < RATE_COUNT) {
        gSelectedRate = RATES[rate];
    }
    // The name is judged, and its folder made, before the device is opened:
    // a refusal or a No starts and changes nothing.
    ReadItemText(window, ID_FILE_NAME, gTypedPath, sizeof gTypedPath);
    if (!PathFits(gTypedPath)) {
        ReportRefusal(window, ARCHIVE_PATH_TOO_LONG, gTypedPath, 0);
        return;
    }
    if (gTypedPath[0] != '\0' && !ReadyArchiveFolder(window, gTypedPath, attended)) {
        return;
    }
    gStartDevice = ChosenDevice(window);
    const char* renamed = nullptr;
    const OpenResult opened =
        OpenCapture(gStartDevice, gSelectedRate, window, BLOCK_READY_MESSAGE, false, renamed);
    // Nobody may be there to connect the device, or to free it, and press
    // Start again: the recording begins now and waits for it.
    const bool awaiting = opened != OPEN_STARTED && !attended && gStartDevice.name[0] != '\0';
    if (opened != OPEN_STARTED && !awaiting) {
        // Messages that arrive while the box is up find the recorder idle.
        ReportDevice(window, opened);
        return;
    }
    uint32_t foundRate = 0;
    const ArchiveResult result = OpenArchive(gTypedPath, gSelectedRate, foundRate);
    if (result != ARCHIVE_OK && result != ARCHIVE_NEXT_FILE) {
        CloseCapture();
        ReportRefusal(window, result, ArchivePath(), foundRate);
        return;
    }
    if (result == ARCHIVE_NEXT_FILE) {
        ShowItemText(window, ID_FILE_NAME, ArchivePath());
    }
    // Nothing stops the recording from starting now. The window will open
    // with its choices, and the file it goes into, as the field shows it.
    RememberChoices(gStartDevice.name, gSelectedRate, ArchivePath());
    TakeRecordingPriority();
    // A recording that waits for its device labels the device it waits for.
    StartTimeline(ArchivePath(), ArchivePosition(), gSelectedRate, gStartDevice.name);
    BeginWriting(gSelectedRate);
    KeepSystemAwake(true);
    SetTimer(window, WATCH_TIMER, WATCH_INTERVAL_MS, nullptr);
    BeginFlow(window, gSelectedRate, gTypedPath[0] == '\0', awaiting, gStartDevice, gSilenceRule);
    RecordingBegun(gSession);
    // The caption first: whoever sees the buttons swapped sees it too.
    ShowCaption(window, FlowFacts(), true);
    ShowButtons(window, true);
}

} // namespace

void SetSilenceAlarm(int32_t levelTenths, uint32_t seconds) {
    gSilenceRule = {levelTenths, seconds};
}

void StartFromWindow(HWND window, bool attended) {
    const SessionAction action = DecideStart(gSession, attended);
    if (action == SESSION_START || action == SESSION_START_UNATTENDED) {
        StartNow(window, attended);
    }
}

void StopFromWindow(HWND window) {
    if (DecideStop(gSession) == SESSION_SAVE) {
        BeginSaving(window);
    }
}

void AskToClose(HWND window) {
    SessionAction action = DecideClose(gSession);
    if (action == SESSION_ASK) {
        // No is the default: a stray Enter keeps the recording going. The
        // recording goes on while the question is up: its blocks arrive
        // through the box's own message loop.
        const int answer =
            ShowMessage(window, "Harkwell is recording. Stop the recording and close?",
                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        action = AnswerClose(gSession, answer == IDYES);
    }
    // The window stays, saying so, while the save goes on; the report, if
    // any, is read before the program ends.
    if (action == SESSION_SAVE) {
        BeginSaving(window);
    } else if (action == SESSION_CLOSE) {
        DestroyWindow(window);
    }
}

void AskForTimeToSave(HWND window) {
    if (DecideEndQuery(gSession) == SESSION_HOLD_END) {
        ShowEndReason(window, true);
    }
}

void EndForSession(HWND window, bool ending) {
    if (!ending) {
        if (ReleaseEnd(gSession)) {
            ShowEndReason(window, false);
        }
        return;
    }
    const SessionAction action = DecideSessionEnd(gSession);
    if (action == SESSION_SAVE) {
        BeginSaving(window);
    }
    // Nobody is there to answer: the save is waited for, and if Windows ends
    // the process first, what is on the disk is a true archive all the same.
    if (action != SESSION_CLOSE) {
        WaitForWriter(INFINITE);
        ReadWriter(gSaveNews);
        FinishSaving(window, false);
    }
    DestroyWindow(window);
}

void HandleBlockReady(HWND window, LPARAM tag) {
    FlowBlockReady(window, tag);
    StopOnFailure(window);
}

void HandleWatchTick(HWND window) {
    if (gSession.phase == SESSION_RECORDING) {
        FlowTick(window);
        StopOnFailure(window);
        return;
    }
    if (gSession.phase == SESSION_SAVING) {
        ReadWriter(gSaveNews);
        if (gSaveNews.busy) {
            ShowSavingCaption(window);
        } else {
            FinishSaving(window, true);
        }
    }
}

bool RecordingUnderWay() {
    return gSession.phase == SESSION_RECORDING;
}
