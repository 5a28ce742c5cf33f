#include "archive.h"

#include <windows.h>

#include <iterator>

namespace {

// Room for the longest path Windows takes, with its terminator.
WCHAR gFolder[32768];

bool IsSeparator(WCHAR c) {
    return c == L'\\' || c == L'/';
}

// Makes the folder gFolder[0, length) after making the levels above it that
// are missing; a level that exists already is fine.
uint32_t MakeFolder(size_t length) {
    const WCHAR kept = gFolder[length];
    gFolder[length] = L'\0';
    uint32_t error = CreateDirectoryW(gFolder, nullptr) ? ERROR_SUCCESS : GetLastError();
    if (error == ERROR_PATH_NOT_FOUND) {
        size_t above = length;
        while (above > 0 && !IsSeparator(gFolder[above - 1])) {
            above--;
        }
        while (above > 0 && IsSeparator(gFolder[above - 1])) {
            above--;
        }
        // The top level, a drive or a share, cannot be made here.
        if (above > 0) {
            gFolder[length] = kept;
            error = MakeFolder(above);
            gFolder[length] = L'\0';
            if (error == ERROR_SUCCESS) {
                error = CreateDirectoryW(gFolder, nullptr) ? ERROR_SUCCESS : GetLastError();
            }
        }
    }
    gFolder[length] = kept;
    return error == ERROR_ALREADY_EXISTS ? ERROR_SUCCESS : error;
}

} // namespace

uint32_t MakeArchiveFolder(const char* path) {
    const int units =
        MultiByteToWideChar(CP_UTF8, 0, path, -1, gFolder, static_cast<int>(std::size(gFolder)));
    if (units == 0) {
        return GetLastError();
    }
    size_t length = static_cast<size_t>(units - 1);
    while (length > 0 && !IsSeparator(gFolder[length - 1])) {
        length--;
    }
    while (length > 0 && IsSeparator(gFolder[length - 1])) {
        length--;
    }
    // A file name with no folder before it is in the current folder.
    return length == 0 ? ERROR_SUCCESS : MakeFolder(length);
}
