#include "command_line.h"

#include "archive/archive.h"
#include "device_list.h"
#include "options.h"
#include "recorder.h"
#include "window_text.h"

#include <mmsystem.h>
#include <shellapi.h>


namespace {

// Windows passes at most 32767 UTF-16 units, each at most three bytes of
// UTF-8; every argument but the last takes at least two units (a character
// or "", and a space).
constexpr int LONGEST_COMMAND_LINE = 32767;
constexpr int MOST_ARGUMENTS = LONGEST_COMMAND_LINE / 2 + 1;

char gArgumentText[3 * LONGEST_COMMAND_LINE + MOST_ARGUMENTS];
const char* gArguments[MOST_ARGUMENTS];
StartOptions gOptions;
wchar_t gPath[PATH_UNITS];
wchar_t gFullPath[PATH_UNITS];
char gFullPathText[PATH_SIZE];

// The field shows the full path, so that the window says where a relative
// name went (a scheduled task starts in a folder of the system's choosing).
// A path too long for that is shown as given, for Start to refuse.
void ShowPath(HWND window, const char* path) {
    const DWORD length =
        WidePath(path, gPath) ? GetFullPathNameW(gPath, PATH_UNITS, gFullPath, nullptr) : 0;
    if (length == 0 || length >= PATH_UNITS ||
        WideCharToMultiByte(CP_UTF8, 0, gFullPath, -1, gFullPathText, sizeof gFullPathText, nullptr,
                            nullptr) == 0) {
        ShowItemText(window, ID_FILE_NAME, path);
        return;
    }
    ShowItemText(window, ID_FILE_NAME, gFullPathText);
}

} // namespace

bool ReadCommandLine(int& exitCode) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    int taken = 0;
    int used = 0;
    // The first is the program's own name.
    for (int n = 1; wide != nullptr && n < count && taken < MOST_ARGUMENTS; n++) {
        char* text = gArgumentText + used;
        int written =
            WideCharToMultiByte(CP_UTF8, 0, wide[n], -1, text,
                                static_cast<int>(sizeof gArgumentText) - used, nullptr, nullptr);
        if (written == 0) {
            text[0] = '\0';
            written = 1;
        }
        used += written;
        gArguments[taken++] = text;
    }
    LocalFree(wide);
    // Before the window is shown, or instead of it: the box has no owner.
    switch (ReadOptions(taken, gArguments, gOptions)) {
    case OPTIONS_HELP:
        ShowMessage(nullptr, UsageText(), MB_OK | MB_ICONINFORMATION);
        exitCode = 0;
        return false;
    case OPTIONS_WRONG:
        ShowMessage(nullptr, OptionsError(), MB_OK | MB_ICONERROR);
        exitCode = EXIT_REFUSED;
        return false;
    }
    return true;
}

bool ApplyCommandLine(HWND window) {
    // With /start an absent device is waited for (it may not be up yet at
    // log-on); a name longer than WinMM gives any device never comes.
    const char* device = gOptions.device;
    if (device && !ChooseDevice(window, device) &&
        (!gOptions.start || Utf16Length(device) >= MAXPNAMELEN)) {
        ShowMessage(nullptr, NoDeviceError(device), MB_OK | MB_ICONERROR);
        return false;
    }
    if (gOptions.rate != 0) {
        SendDlgItemMessageW(window, ID_RATE_LIST, CB_SETCURSEL,
                            static_cast<WPARAM>(RateEntry(gOptions.rate)), 0);
    }
    if (gOptions.path) {
        ShowPath(window, gOptions.path);
    }
    return true;
}

void StartFromCommandLine(HWND window) {
    if (gOptions.start) {
        PostMessageW(window, WM_COMMAND, ID_START_NOW, 0);
    }
}
