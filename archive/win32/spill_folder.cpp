// The folder on this PC's disk where audio waits for an archive out of
// reach: Harkwell's own under the user's local application data, which
// stays on this PC when the user's other data roams.
#include "archive/spill.h"

#include <windows.h>

#include <cwchar>

bool SpillFolder(char* folder, uint32_t size) {
    wchar_t wide[MAX_PATH];
    DWORD units = GetEnvironmentVariableW(L"LOCALAPPDATA", wide, MAX_PATH);
    const wchar_t* below = L"\\Harkwell";
    if (units == 0 || units >= MAX_PATH) {
        // Windows XP names no such variable; its folder is this one.
        units = GetEnvironmentVariableW(L"USERPROFILE", wide, MAX_PATH);
        below = L"\\Local Settings\\Application Data\\Harkwell";
    }
    if (units == 0 || units + wcslen(below) >= MAX_PATH) {
        return false;
    }
    wcscat(wide, below);
    if (!CreateDirectoryW(wide, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return false;
    }
    return WideCharToMultiByte(CP_UTF8, 0, wide, -1, folder, static_cast<int>(size), nullptr,
                               nullptr) > 0;
}
