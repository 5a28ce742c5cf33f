// The process entry, the recorder window and recording control.
#include "recorder.h"

#include "archive/archive.h"
#include "capture/capture.h"
#include "caption.h"
#include "command_line.h"
#include "device_list.h"
#include "folder_question.h"
#include "options.h"
#include "signal/signal.h"
#include "window_text.h"

#include <windows.h>

#include <cstdio>
#include <initializer_list>

namespace {

enum RecorderState { IDLE, RECORDING };

const char DEFAULT_PATH[] = "c:\\archive\\output.wav";

RecorderState gState = IDLE;
uint32_t gSelectedRate = 44100;
// The file field as typed, whole, however long.
char gPath[FIELD_SIZE];
DcTracker gLeftTracker;
DcTracker gRightTracker;
ClipMaxima gClipMaxima;
char gMessage[FIELD_SIZE + 1024];

// Idle has Start enabled and Stop disabled; recording the reverse. The button
// about to be disabled hands the focus to the other, so that the keyboard is
// never left on a control that does nothing.
void ShowButtons(HWND window, RecorderState state) {
    HWND start = GetDlgItem(window, ID_START);
    HWND stop = GetDlgItem(window, ID_STOP);
    HWND enabled = state == RECORDING ? stop : start;
    HWND disabled = state == RECORDING ? start : stop;
    EnableWindow(enabled, TRUE);
    if (GetFocus() == disabled) {
        SendMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(enabled), TRUE);
    }
    EnableWindow(disabled, FALSE);
}

void ReportArchiveProblem(HWND window, int status, uint32_t foundRate) {
    char* const text = gMessage;
    const size_t size = sizeof gMessage;
    switch (status) {
    case ARCHIVE_PATH_TOO_LONG:
        // The whole name, so that it can be found where it went wrong.
        snprintf(text, size,
                 "This file name is longer than Windows allows: it has %u characters, and a "
                 "path may have at most %u. Nothing has been recorded.\n%s",
                 Utf16Length(gPath), PATH_UNITS - 1, gPath);
        break;
    case ARCHIVE_CANNOT_OPEN:
        snprintf(text, size, "The archive file cannot be opened:\n%s\n%s", ArchivePath(),
                 SystemReason(ArchiveOpenError()));
        break;
    case ARCHIVE_NOT_WAV:
        snprintf(text, size,
                 "This file is not an archive of 16-bit stereo WAV audio, and has been left as "
                 "it is:\n%s",
                 ArchivePath());
        break;
    case ARCHIVE_OTHER_RATE:
        snprintf(text, size,
                 "This archive holds audio recorded at %u Hz, not %u Hz, and has been left as "
                 "it is:\n%s\nRecord at %u Hz to add to it, or choose another file.",
                 foundRate, gSelectedRate, ArchivePath(), foundRate);
        break;
    case ARCHIVE_NO_ROOM:
        snprintf(text, size,
                 "The disk is full: there is not room for one block of audio (128 KB) on the "
                 "disk of the archive file, so recording has not started. Free some space, or "
                 "choose a file on another disk:\n%s",
                 ArchivePath());
        break;
    case ARCHIVE_HEADER_FAILED: {
        // Every block is on the disk; what the header there claims is known.
        uint32_t length = 0;
        uint32_t claimed = 0;
        ArchiveClaims(length, claimed);
        // Tenths of a second, rounded up: never less than may be missing.
        const uint64_t byteRate = uint64_t{gSelectedRate} * 4;
        const uint32_t tenths =
            claimed < length
                ? static_cast<uint32_t>((uint64_t{length - claimed} * 10 + byteRate - 1) / byteRate)
                : 0;
        snprintf(text, size,
                 "Recording stopped, but the archive's header could not be written at the end. "
                 "All the audio recorded is in the file; its header may leave out the last "
                 "%u.%u s of it, which players then do not play. Recording to this file again "
                 "brings the header up to date:\n%s",
                 tenths / 10, tenths % 10, ArchivePath());
        break;
    }
    case ARCHIVE_FULL:
        snprintf(text, size,
                 "Recording stopped: the archive has reached the 4 GB limit of a WAV file. "
                 "Everything recorded is kept in:\n%s",
                 ArchivePath());
        break;
    default:
        snprintf(text, size,
                 "Recording stopped: the archive could not be written (is the disk full?). "
                 "Everything recorded up to the last whole block is kept in:\n%s",
                 ArchivePath());
        break;
    }
    ShowMessage(window, text, MB_OK);
}

// The device list's selected entry, for the timeline.
const char* SelectedDeviceName(HWND window) {
    static char name[256 * 3];
    ReadItemText(window, ID_DEVICE_LIST, name, sizeof name);
    return name;
}

// `attended` when a person pressed Start; not when the command line asked
// for it, and nobody may be there to answer a question.
void Start(HWND window, bool attended) {
    const LRESULT rate = SendDlgItemMessageW(window, ID_RATE_LIST, CB_GETCURSEL, 0, 0);
    if (rate >= 0 && rate < RATE_COUNT) {
        gSelectedRate = RATES[rate];
    }
    // The name is judged, and its folder made, before the device is opened:
    // a refusal or a No starts and changes nothing.
    ReadItemText(window, ID_FILE_NAME, gPath, sizeof gPath);
    if (!PathFits(gPath)) {
        ReportArchiveProblem(window, ARCHIVE_PATH_TOO_LONG, 0);
        return;
    }
    if (gPath[0] != '\0' && !ReadyArchiveFolder(window, gPath, attended)) {
        return;
    }
    const DeviceChoice device = ChosenDevice(window);
    const int started = StartCapture(device, gSelectedRate);
    if (started != CAPTURE_STARTED) {
        // Notifications that arrive while the box is up find the recorder idle.
        char text[160] = "Wave Error!";
        if (started == CAPTURE_ABSENT) {
            snprintf(text, sizeof text, "Wave Error!\n%s", FormatAbsentDevice(device));
        }
        ShowMessage(window, text, MB_OK);
        AbandonCapture();
        return;
    }
    uint32_t foundRate = 0;
    const int status = OpenArchive(gPath, gSelectedRate, foundRate);
    if (status != ARCHIVE_OK && status != ARCHIVE_NEXT_FILE) {
        StopCapture();
        ReportArchiveProblem(window, status, foundRate);
        return;
    }
    if (status == ARCHIVE_NEXT_FILE) {
        ShowItemText(window, ID_FILE_NAME, ArchivePath());
    }
    StartTimeline(SelectedDeviceName(window));
    gState = RECORDING;
    // The caption first: whoever sees the buttons swapped sees it too.
    WatchRecording(window, gSelectedRate, gPath[0] == '\0');
    ShowButtons(window, RECORDING);
}

// Returns what finalising the archive gave.
int Stop(HWND window) {
    ShowButtons(window, IDLE);
    gState = IDLE;
    StopCapture();
    EndWatch(window);
    const int status = FinaliseArchive(gSelectedRate);
    ShowItemText(window, ID_LEFT_LEVEL, "");
    // Devices may have come or gone while recording.
    ListDevices(window);
    return status;
}

// Returns what finalising a running recording gave.
int Close(HWND window) {
    EndDialog(window, 0);
    const int status = gState == RECORDING ? Stop(window) : ARCHIVE_OK;
    PostQuitMessage(0);
    return status;
}

// Esc, the close box and Alt+F4 end a recording only when the user says so.
// The recording goes on while the question is up: its blocks arrive through
// the box's own message loop.
void AskToClose(HWND window) {
    static bool asking = false;
    if (asking) {
        return;
    }
    if (gState == RECORDING) {
        asking = true;
        // No is the default: a stray Enter keeps the recording going.
        const int answer =
            ShowMessage(window, "Harkwell is recording. Stop the recording and close?",
                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        asking = false;
        if (answer != IDYES) {
            return;
        }
    }
    const int status = Close(window);
    if (status != ARCHIVE_OK) {
        ReportArchiveProblem(window, status, 0);
    }
}

// Shows and stores the block in the work block; false if the recording
// stopped on it.
bool StoreBlock(HWND window) {
    // The position before this block is appended.
    ShowItemText(window, ID_ELAPSED, FormatElapsed(ArchivePosition(), gSelectedRate));
    const StereoStats stats = ConditionBlock(gWorkBlock, gLeftTracker, gRightTracker);
    ShowItemText(window, ID_LEFT_LEVEL, FormatLevel(stats.left));
    ShowItemText(window, ID_RIGHT_LEVEL, FormatLevel(stats.right));
    ShowItemText(window, ID_LEFT_CLIPS, FormatClipMaximum(gClipMaxima.left, stats.left));
    ShowItemText(window, ID_RIGHT_CLIPS, FormatClipMaximum(gClipMaxima.right, stats.right));
    const int status = AppendBlock(gWorkBlock);
    if (status == ARCHIVE_NEXT_FILE) {
        // Stop and the next Start go on in the file being written.
        ShowItemText(window, ID_FILE_NAME, ArchivePath());
    } else if (status != ARCHIVE_OK) {
        Stop(window);
        ReportArchiveProblem(window, status, 0);
        return false;
    }
    return true;
}

void HandleBlock(HWND window, LPARAM tag) {
    if (gState != RECORDING) {
        return;
    }
    // The buffer goes back to the device before the block is worked on.
    const bool arrived = RequeueBuffer(tag, static_cast<DWORD>(GetMessageTime())) == CAPTURE_BLOCK;
    NoteBlock(window, arrived);
    if (!arrived || StoreBlock(window)) {
        NoteBlockStored(window);
    }
}

// Dialogs take no class icon: the caption and the taskbar are given ours in
// the sizes they draw it at, the big icon twice the small one at every scale.
void SetIcons(HWND window, int smallSize) {
    for (const WPARAM kind : {ICON_SMALL, ICON_BIG}) {
        const int size = kind == ICON_BIG ? 2 * smallSize : smallSize;
        HANDLE image =
            LoadImageA(gInstance, MAKEINTRESOURCEA(RECORDER_ICON), IMAGE_ICON, size, size, 0);
        DestroyIcon(reinterpret_cast<HICON>(
            SendMessageA(window, WM_SETICON, kind, reinterpret_cast<LPARAM>(image))));
    }
}

// Returns TRUE: the dialog manager puts the focus on the first control.
INT_PTR InitDialog(HWND window) {
    gRecorderWindow = window;
    SetIcons(window, GetSystemMetrics(SM_CXSMICON));
    InitWavHeader();
    EnableWindow(GetDlgItem(window, ID_STOP), FALSE);
    ListDevices(window);
    for (const char* rate : RateTable) {
        AddListText(window, ID_RATE_LIST, rate);
    }
    SendDlgItemMessageW(window, ID_RATE_LIST, CB_SETCURSEL, 0, 0);
    // The field takes as much as a user can type, all of which Start reads.
    SendDlgItemMessageW(window, ID_FILE_NAME, EM_SETLIMITTEXT, FIELD_UNITS, 0);
    ShowItemText(window, ID_FILE_NAME, DEFAULT_PATH);
    // The focus and the mnemonics are shown from the start, not only once a
    // key has been pressed.
    SendMessageW(window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL),
                 0);
    return TRUE;
}

INT_PTR CALLBACK RecorderDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return InitDialog(window);
    case WM_COMMAND:
        if (wParam == ID_START && gState == IDLE) {
            Start(window, true);
        } else if (wParam == ID_START_NOW && gState == IDLE) {
            Start(window, false);
        } else if (wParam == ID_STOP && gState == RECORDING) {
            const int status = Stop(window);
            if (status != ARCHIVE_OK) {
                ReportArchiveProblem(window, status, 0);
            }
        } else if (wParam == IDCANCEL) {
            AskToClose(window);
        }
        break;
    case WM_ENDSESSION:
        // Log-off or shut-down asks nothing and shows nothing, for nobody is
        // there to answer: the archive is finalised before Windows ends the
        // process.
        if (wParam) {
            Close(window);
        }
        break;
    case WM_USER:
        if (wParam == BLOCK_READY_MARK) {
            HandleBlock(window, lParam);
        }
        break;
    case WM_DEVICECHANGE:
        // While recording, the list is read again at Stop.
        if (gState == IDLE) {
            ListDevices(window);
        }
        break;
    case WM_TIMER:
        if (wParam == WATCH_TIMER) {
            CheckForSilence(window);
        }
        break;
    case WM_DPICHANGED:
        // Moved to a monitor of another DPI.
        SetIcons(window, MulDiv(16, LOWORD(wParam), USER_DEFAULT_SCREEN_DPI));
        break;
    }
    return 0;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    gInstance = instance;
    int exitCode = 0;
    if (!ReadCommandLine(exitCode)) {
        return exitCode;
    }
    HWND window = CreateDialogParamW(instance, MAKEINTRESOURCEW(RECORDER_DIALOG), nullptr,
                                     RecorderDialogProc, 0);
    if (window == nullptr) {
        return 1;
    }
    gRecorderWindow = window;
    if (!ApplyCommandLine(window)) {
        DestroyWindow(window);
        return EXIT_REFUSED;
    }
    ShowWindow(window, SW_SHOW);
    StartFromCommandLine(window);
    // In UTF-16 throughout, so typed characters reach the controls as typed;
    // the dialog manager takes the keys that work the dialog (Tab, Enter, Esc,
    // mnemonics) before they reach a control.
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(window, &message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
