// The folder on this PC's disk where audio waits for an archive out of
// reach: Harkwell's own under the user's local application data, which
// stays on this PC when the user's other data roams.
#include "archive/spill.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

// The folder, made if missing, as Windows' calls take it.
bool WideSpillFolder(wchar_t (&wide)[MAX_PATH]) {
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
    return CreateDirectoryW(wide, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

} // namespace

bool SpillFolder(char* folder, uint32_t size) {
    wchar_t wide[MAX_PATH];
    return WideSpillFolder(wide) &&
           WideCharToMultiByte(CP_UTF8, 0, wide, -1, folder, static_cast<int>(size), nullptr,
                               nullptr) > 0;
}

bool NextWaitingSpill(const char* after, char* path, uint32_t size) {
    wchar_t wide[MAX_PATH];
    char folder[PATH_SIZE];
    if (!WideSpillFolder(wide) || wcslen(wide) + 7 >= MAX_PATH ||
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, folder, sizeof folder, nullptr, nullptr) <= 0) {
        return false;
    }
    wcscat(wide, L"\\*.wav");
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(wide, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    // The least path after `after`, whatever order the folder lists them in.
    bool any = false;
    do {
        char name[PATH_SIZE];
        char candidate[PATH_SIZE];
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, name, sizeof name, nullptr,
                                nullptr) > 0 &&
            snprintf(candidate, sizeof candidate, "%s\\%s", folder, name) <
                static_cast<int>(sizeof candidate) &&
            strcmp(candidate, after) > 0 && (!any || strcmp(candidate, path) < 0) &&
            strlen(candidate) < size) {
            strcpy(path, candidate);
            any = true;
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return any;
}
