#include "command_line.h"

#include "archive/archive.h"
#include "options.h"
#include "recorder.h"

#include <shellapi.h>

#include <iterator>

namespace {

// Windows passes at most 32767 UTF-16 units, each at most three bytes of
// UTF-8; every argument but the last takes at least two units (a character
// or "", and a space).
constexpr int LONGEST_COMMAND_LINE = 32767;
constexpr int MOST_ARGUMENTS = LONGEST_COMMAND_LINE / 2 + 1;

char gArgumentText[3 * LONGEST_COMMAND_LINE + MOST_ARGUMENTS];
const char* gArguments[MOST_ARGUMENTS];
StartOptions gOptions;
WCHAR gWide[LONGEST_COMMAND_LINE + 1];
WCHAR gFullPath[MAX_PATH];
char gPath[3 * LONGEST_COMMAND_LINE + 1];

const WCHAR* Wide(const char* text) {
    if (MultiByteToWideChar(CP_UTF8, 0, text, -1, gWide, static_cast<int>(std::size(gWide))) == 0) {
        gWide[0] = L'\0';
    }
    return gWide;
}

void ShowMessage(const char* text, UINT icon) {
    // Before the window is shown, or instead of it: the box has no owner.
    MessageBoxW(nullptr, Wide(text), L"H A R K", MB_OK | icon);
}

// Selects the device of this name in the list; false if none is listed.
bool SelectDevice(HWND window, const char* name) {
    const LRESULT entry =
        SendDlgItemMessageW(window, ID_DEVICE_LIST, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(Wide(name)));
    if (entry == CB_ERR) {
        return false;
    }
    SendDlgItemMessageW(window, ID_DEVICE_LIST, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    return true;
}

// The field shows the full path, so that the window says where a relative
// name went (a scheduled task starts in a folder of the system's choosing).
// A path too long to make full is left as given, for Start to judge.
void ShowPath(HWND window, const char* path) {
    const DWORD length = GetFullPathNameW(Wide(path), MAX_PATH, gFullPath, nullptr);
    const bool full = length > 0 && length < MAX_PATH;
    SetDlgItemTextW(window, ID_FILE_NAME, full ? gFullPath : gWide);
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
    switch (ReadOptions(taken, gArguments, gOptions)) {
    case OPTIONS_HELP:
        ShowMessage(UsageText(), MB_ICONINFORMATION);
        exitCode = 0;
        return false;
    case OPTIONS_WRONG:
        ShowMessage(OptionsError(), MB_ICONERROR);
        exitCode = EXIT_REFUSED;
        return false;
    }
    return true;
}

bool ApplyCommandLine(HWND window) {
    if (gOptions.device && !SelectDevice(window, gOptions.device)) {
        ShowMessage(NoDeviceError(gOptions.device), MB_ICONERROR);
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
    if (!gOptions.start) {
        return;
    }
    GetDlgItemTextW(window, ID_FILE_NAME, gWide, static_cast<int>(std::size(gWide)));
    if (gWide[0] != L'\0' &&
        WideCharToMultiByte(CP_UTF8, 0, gWide, -1, gPath, sizeof gPath, nullptr, nullptr) > 0) {
        // A folder that cannot be made is reported by Start, as the archive's.
        MakeArchiveFolder(gPath);
    }
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(ID_START, BN_CLICKED), 0);
}
