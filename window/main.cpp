// The process entry and the recorder window, which hands every message to
// the part of the program it is for.
#include "caption_window.h"
#include "controls.h"

#include "device_list.h"
#include "messages.h"
#include "options_window.h"
#include "recording_window.h"
#include "recorder/options.h"
#include "remembered_window.h"
#include "session_window.h"
#include "window_text.h"

#include <windows.h>

#include <commctrl.h>

#include <initializer_list>

namespace {

// The process's instance, whose resources hold the dialog and the icon.
HINSTANCE gInstance;

const char DEFAULT_PATH[] = "c:\\archive\\output.wav";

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
    SetIcons(window, GetSystemMetrics(SM_CXSMICON));
    EnableWindow(GetDlgItem(window, ID_STOP), FALSE);
    ListDevices(window);
    for (int entry = 0; entry < RATE_COUNT; entry++) {
        AddListText(window, ID_RATE_LIST, RateText(entry));
    }
    SendDlgItemMessageW(window, ID_RATE_LIST, CB_SETCURSEL, 0, 0);
    // The field takes as much as a user can type, all of which Start reads.
    SendDlgItemMessageW(window, ID_FILE_NAME, EM_SETLIMITTEXT, FIELD_UNITS, 0);
    ShowItemText(window, ID_FILE_NAME, DEFAULT_PATH);
    ShowRememberedChoices(window);
    ShowAudioWaiting(window);
    JoinWhileIdle(window);
    // The focus and the mnemonics are shown from the start, not only once a
    // key has been pressed.
    SendMessageW(window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL),
                 0);
    return TRUE;
}

// The window's buttons and Esc; a list's or the field's notifications do
// nothing by themselves.
void OnCommand(HWND window, WPARAM command) {
    switch (command) {
    case ID_START:
        StartFromWindow(window, true);
        break;
    case ID_STOP:
        StopFromWindow(window);
        break;
    case IDCANCEL:
        AskToClose(window);
        break;
    }
}

// While recording, the list is read again at Stop.
void OnDeviceChange(HWND window) {
    if (!RecordingUnderWay()) {
        ListDevices(window);
    }
}

void OnTimer(HWND window, WPARAM timer) {
    if (timer == WATCH_TIMER) {
        HandleWatchTick(window);
    }
}

// Whatever ends the program: a join of audio waiting is left whole first.
void OnDestroy() {
    HoldWaitingAtEnd();
    PostQuitMessage(0);
}

// Moved to a monitor of another DPI.
void OnDpiChanged(HWND window, WPARAM dpi) {
    SetIcons(window, MulDiv(16, LOWORD(dpi), USER_DEFAULT_SCREEN_DPI));
}

// Only dispatches: one handler a message.
INT_PTR CALLBACK RecorderDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return InitDialog(window);
    case WM_COMMAND:
        OnCommand(window, wParam);
        break;
    case START_UNATTENDED_MESSAGE:
        StartFromWindow(window, false);
        break;
    case BLOCK_READY_MESSAGE:
        FlowBlockReady(window, lParam);
        break;
    case WM_TIMER:
        OnTimer(window, wParam);
        break;
    case WM_DEVICECHANGE:
        OnDeviceChange(window);
        break;
    case WM_QUERYENDSESSION:
        AskForTimeToSave(window);
        break;
    case WM_ENDSESSION:
        EndForSession(window, wParam != FALSE);
        break;
    case WM_DESTROY:
        OnDestroy();
        break;
    case WM_DPICHANGED:
        OnDpiChanged(window, wParam);
        break;
    }
    return 0;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    gInstance = instance;
    // The window's thread takes every buffer from the device and gives it
    // back: it comes before the writer, which only waits on the disk, and
    // before the machine's other work at the same priority class.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
    int exitCode = 0;
    if (!ReadCommandLine(exitCode)) {
        return exitCode;
    }
    // With the manifest's common controls, older Windows makes no dialog
    // until they are registered.
    const INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    HWND window = CreateDialogParamW(instance, MAKEINTRESOURCEW(RECORDER_DIALOG), nullptr,
                                     RecorderDialogProc, 0);
    if (window == nullptr) {
        return 1;
    }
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
