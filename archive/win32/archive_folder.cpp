// The archive's path and folders: the path as Windows takes it, its missing
// folders made, and the free space where it goes.
#include "archive_folder.h"

#include "archive/file_calls.h"

#include <windows.h>

#include <cstdio>
#include <iterator>

namespace {

// The folder being made, with room for the longest path Windows takes.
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

// The first `length` bytes of a path, as Windows' file calls take it.
bool WidePart(const char* path, uint32_t length, wchar_t (&wide)[PATH_UNITS]) {
    char part[PATH_SIZE];
    snprintf(part, sizeof part, "%.*s", static_cast<int>(length), path);
    return WidePath(part, wide);
}

// Whether the first `length` bytes of a path name a folder; if nothing is
// there, the reason is the last error.
bool IsFolder(const char* path, uint32_t length) {
    wchar_t wide[PATH_UNITS];
    if (!WidePart(path, length, wide)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    const DWORD attributes = GetFileAttributesW(wide);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        SetLastError(ERROR_DIRECTORY);
        return false;
    }
    return attributes != INVALID_FILE_ATTRIBUTES;
}

} // namespace

bool WidePath(const char* path, wchar_t (&wide)[PATH_UNITS]) {
    // Bytes that are no UTF-8 name no file: refused, never turned into
    // U+FFFD, which would name another.
    return PathFits(path) && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide,
                                                 static_cast<int>(PATH_UNITS)) > 0;
}

uint32_t MissingFolderLength(const char* path) {
    if (!PathFits(path)) {
        return 0;
    }
    uint32_t folder = 0;
    uint32_t firstMissing = 0;
    for (uint32_t level = NextFolderLevel(path, 0); level != 0;
         level = NextFolderLevel(path, level)) {
        if (firstMissing == 0 && !IsFolder(path, level)) {
            const DWORD why = GetLastError();
            if (why != ERROR_FILE_NOT_FOUND && why != ERROR_PATH_NOT_FOUND) {
                return 0;
            }
            firstMissing = level;
            if (folder == 0) {
                // The outermost folder is missing: its drive or share must
                // be there (a relative path's is the current folder).
                uint32_t root = level;
                while (root > 0 && path[root - 1] != '\\' && path[root - 1] != '/') {
                    root--;
                }
                if (root > 0 && !IsFolder(path, root)) {
                    return 0;
                }
            }
        }
        folder = level;
    }
    return firstMissing == 0 ? 0 : folder;
}

bool ArchiveFreeSpace(const char* path, uint64_t& bytes) {
    // The folder, with its last separator; none is the current folder.
    const uint32_t folder = static_cast<uint32_t>(FileNameOf(path) - path);
    wchar_t wide[PATH_UNITS];
    ULARGE_INTEGER available;
    if ((folder > 0 && !WidePart(path, folder, wide)) ||
        !GetDiskFreeSpaceExW(folder > 0 ? wide : nullptr, &available, nullptr, nullptr)) {
        return false;
    }
    bytes = available.QuadPart;
    return true;
}

uint32_t MakeArchiveFolder(const char* path) {
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, gFolder,
                                          static_cast<int>(std::size(gFolder)));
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
