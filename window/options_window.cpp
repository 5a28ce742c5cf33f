#include "options_window.h"

#include "archive/win32/archive_folder.h"
#include "controls.h"
#include "device_list.h"
#include "messages.h"
#include "recorder/options.h"
#include "remembered_window.h"
#include "start_window.h"
#include "window_text.h"

#include <shellapi.h>

namespace {

// Windows passes at most 32767 UTF-16 units, each at most three bytes of
// UTF-8; every argument but the last takes at least two units (a character
// or "", and a space).
constexpr int LONGEST_COMMAND_LINE = 32767;
constexpr int MOST_ARGUMENTS = LONGEST_COMMAND_LINE / 2 + 1;

// The arguments in UTF-8, one after another.
char gArgumentText[3 * LONGEST_COMMAND_LINE + MOST_ARGUMENTS];
// Where each argument begins in gArgumentText.
const char* gArguments[MOST_ARGUMENTS];
// What they ask for.
StartOptions gOptions;
// The file named, as given.
wchar_t gGivenPath[PATH_UNITS];
// The file named, in full, for the file field.
wchar_t gFullGivenPath[PATH_UNITS];
// The same in UTF-8.
char gFullGivenText[PATH_SIZE];

// The field shows the full path, so that the window says where a relative
// name went (a scheduled task starts in a folder of the system's choosing).
// A path too long for that is shown as given, for Start to refuse.
void ShowPath(HWND window, const char* path) {
    const DWORD length = WidePath(path, gGivenPath)
                             ? GetFullPathNameW(gGivenPath, PATH_UNITS, gFullGivenPath, nullptr)
                             : 0;
    if (length == 0 || length >= PATH_UNITS ||
        WideCharToMultiByte(CP_UTF8, 0, gFullGivenPath, -1, gFullGivenText, sizeof gFullGivenText,
                            nullptr, nullptr) == 0) {
        ShowItemText(window, ID_FILE_NAME, path);
        return;
    }
    ShowItemText(window, ID_FILE_NAME, gFullGivenText);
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
    case OPTIONS_OK:
        break;
    }
    return true;
}

bool ApplyCommandLine(HWND window) {
    if (gOptions.device || gOptions.rate != 0 || gOptions.path || gOptions.start) {
        RememberNothing();
    }
    // With /start an absent device is waited for (it may not be up yet at
    // log-on), as WinMM will name it.
    const char* device = gOptions.device;
    const TypedNameMatch match = device ? ChooseDevice(window, device) : TYPED_NAME_FOUND;
    if (match == TYPED_NAME_AMBIGUOUS || (match == TYPED_NAME_ABSENT && !gOptions.start)) {
        const bool longName = Utf16Length(device) > DEVICE_NAME_UNITS;
        ShowMessage(nullptr,
                    NoDeviceError(device, longName ? LongNameRefusal(device, match) : nullptr),
                    MB_OK | MB_ICONERROR);
        return false;
    }
    if (gOptions.rate != 0) {
        SendDlgItemMessageW(window, ID_RATE_LIST, CB_SETCURSEL,
                            static_cast<WPARAM>(RateEntry(gOptions.rate)), 0);
    }
    if (gOptions.path) {
        ShowPath(window, gOptions.path);
    }
    SetSilenceAlarm(gOptions.silenceLevel, gOptions.silenceSeconds);
    return true;
}

void StartFromCommandLine(HWND window) {
    if (gOptions.start) {
        PostMessageW(window, START_UNATTENDED_MESSAGE, 0, 0);
    }
}
