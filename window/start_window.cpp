#include "start_window.h"

#include "archive/win32/writer_thread.h"
#include "capture/win32/capture.h"
#include "caption_window.h"
#include "controls.h"
#include "device_list.h"
#include "folder_question.h"
#include "messages.h"
#include "recorder/options.h"
#include "recorder/reports.h"
#include "recording_window.h"
#include "remembered_window.h"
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
// The silence alarm of the recordings to come.
SilenceRule gSilenceRule = {DEFAULT_SILENCE_LEVEL, DEFAULT_SILENCE_SECONDS};

// What the archive refused at Start: nothing was written.
void ReportRefusal(HWND window, ArchiveResult result, const char* path, uint32_t foundRate) {
    ArchiveReport report = {result, path, gSelectedRate, foundRate, 0, 0, false, "", 0};
    const ReasonText reason = SystemReason(TheWriter().archive.openError);
    report.reason = reason.text;
    ShowMessage(window, FormatArchiveReport(report), MB_OK);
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

} // namespace

void SetSilenceAlarm(int32_t levelTenths, uint32_t seconds) {
    gSilenceRule = {levelTenths, seconds};
}

uint32_t SelectedRate() {
    return gSelectedRate;
}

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

bool StartRecordingNow(HWND window, bool attended) {
    const LRESULT rate = SendDlgItemMessageW(window, ID_RATE_LIST, CB_GETCURSEL, 0, 0);
    if (rate >= 0 && rate < RATE_COUNT) {
        gSelectedRate = RATES[rate];
    }
    // The name is judged, and its folder made, before the device is opened:
    // a refusal or a No starts and changes nothing.
    ReadItemText(window, ID_FILE_NAME, gTypedPath, sizeof gTypedPath);
    if (!PathFits(gTypedPath)) {
        ReportRefusal(window, ARCHIVE_PATH_TOO_LONG, gTypedPath, 0);
        return false;
    }
    if (gTypedPath[0] != '\0' && !ReadyArchiveFolder(window, gTypedPath, attended)) {
        return false;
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
        return false;
    }
    // The writer is idle: its archive and timeline are the window's to open.
    Writer& writer = TheWriter();
    uint32_t foundRate = 0;
    const ArchiveResult result = OpenArchive(writer.archive, gTypedPath, gSelectedRate, foundRate);
    if (result != ARCHIVE_OK && result != ARCHIVE_NEXT_FILE) {
        CloseCapture();
        ReportRefusal(window, result, writer.archive.path, foundRate);
        return false;
    }
    if (result == ARCHIVE_NEXT_FILE) {
        ShowItemText(window, ID_FILE_NAME, writer.archive.path);
    }
    // Nothing stops the recording from starting now. The window will open
    // with its choices, and the file it goes into, as the field shows it.
    RememberChoices(gStartDevice.name, gSelectedRate, writer.archive.path);
    TakeRecordingPriority();
    // A recording that waits for its device labels the device it waits for.
    StartArchiveTimeline(writer, gSelectedRate, gStartDevice.name);
    ReadyWriter(writer, gSelectedRate);
    KeepSystemAwake(true);
    SetTimer(window, WATCH_TIMER, WATCH_INTERVAL_MS, nullptr);
    BeginFlow(window, gSelectedRate, gTypedPath[0] == '\0', awaiting, gStartDevice, gSilenceRule);
    // The caption first: whoever sees the buttons swapped sees it too.
    ShowCaption(window, FlowFacts(), true);
    ShowButtons(window, true);
    return true;
}
