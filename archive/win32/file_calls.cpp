// The archive's file calls over Windows' own. Every file is opened with its
// handle's file pointer unused: each read and write says where it goes.
#include "archive/file_calls.h"

#include "archive/outage.h"
#include "archive_folder.h"

#include <windows.h>

// These tie the portable error names to Windows' own codes, so a code from GetLastError can be
// compared with them directly. The size check lets a HANDLE pass through FileHandle and back
// unchanged.
static_assert(SYSTEM_FILE_NOT_FOUND == ERROR_FILE_NOT_FOUND);
static_assert(SYSTEM_ACCESS_DENIED == ERROR_ACCESS_DENIED);
static_assert(SYSTEM_INVALID_HANDLE == ERROR_INVALID_HANDLE);
static_assert(SYSTEM_SHARING_VIOLATION == ERROR_SHARING_VIOLATION);
static_assert(SYSTEM_LOCK_VIOLATION == ERROR_LOCK_VIOLATION);
static_assert(SYSTEM_HANDLE_DISK_FULL == ERROR_HANDLE_DISK_FULL);
static_assert(SYSTEM_DISK_FULL == ERROR_DISK_FULL);
static_assert(SYSTEM_FILENAME_EXCED_RANGE == ERROR_FILENAME_EXCED_RANGE);
static_assert(sizeof(FileHandle) == sizeof(HANDLE));

namespace {

// NO_FILE becomes INVALID_HANDLE_VALUE; any other value is the handle that OpenFileAt stored.
HANDLE HandleOf(FileHandle file) {
    return file == NO_FILE ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(file);
}

constexpr FileResult DONE = {FILE_DONE, 0};

// The error is read first, before any other call can replace it, and MeansFull sorts a full disk
// apart from other failures.
FileResult Failed() {
    const DWORD error = GetLastError();
    return {MeansFull(error) ? FILE_FULL : FILE_FAILED, error};
}

// Every read and write seeks from the file's start first, because the handle's file pointer is not
// relied on between calls.
bool MoveTo(HANDLE file, uint64_t offset) {
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file, distance, nullptr, FILE_BEGIN) != 0;
}

} // namespace

FileResult OpenFileAt(const char* path, FileUse use, FileOpening opening, FileHandle& file,
                      bool& made) {
    // Cleared first, so a failure leaves NO_FILE and `made` false.
    file = NO_FILE;
    made = false;
    wchar_t wide[PATH_UNITS];
    if (!WidePath(path, wide)) {
        return {FILE_FAILED, ERROR_FILENAME_EXCED_RANGE};
    }
    // The labels file lets others read it while it is open, and the archive shares nothing. The
    // archive is written through, so each write reaches the disk before WriteFile returns.
    const DWORD share = use == USE_LABELS ? FILE_SHARE_READ : 0;
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (use == USE_ARCHIVE ? FILE_FLAG_WRITE_THROUGH : 0);
    const HANDLE handle =
        CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, share, nullptr,
                    opening == OPENING_ANY ? OPEN_ALWAYS : OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {FILE_FAILED, GetLastError()};
    }
    // With OPEN_ALWAYS, CreateFileW leaves ERROR_ALREADY_EXISTS when the file was there, so `made`
    // is true only for a new file.
    made = opening == OPENING_ANY && GetLastError() != ERROR_ALREADY_EXISTS;
    file = reinterpret_cast<FileHandle>(handle);
    return DONE;
}

FileResult ReadFileAt(FileHandle file, uint64_t offset, void* data, uint32_t size) {
    DWORD got = 0;
    if (!MoveTo(HandleOf(file), offset) || !ReadFile(HandleOf(file), data, size, &got, nullptr)) {
        return Failed();
    }
    // A short read is reported as end of file: asking 44 bytes of a 10-byte file gives
    // ERROR_HANDLE_EOF.
    return got == size ? DONE : FileResult{FILE_FAILED, ERROR_HANDLE_EOF};
}

FileResult WriteFileAt(FileHandle file, uint64_t offset, const void* data, uint32_t size) {
    DWORD written = 0;
    if (!MoveTo(HandleOf(file), offset) ||
        !WriteFile(HandleOf(file), data, size, &written, nullptr)) {
        return Failed();
    }
    // A write cut short without a reason of its own is a full disk.
    return written == size ? DONE : FileResult{FILE_FULL, ERROR_DISK_FULL};
}

FileResult FlushFileAt(FileHandle file) {
    return FlushFileBuffers(HandleOf(file)) ? DONE : Failed();
}

FileResult CutFileAt(FileHandle file, uint64_t length) {
    // The file ends at `length`, whether that makes it shorter or longer.
    return MoveTo(HandleOf(file), length) && SetEndOfFile(HandleOf(file)) ? DONE : Failed();
}

void CloseFileAt(FileHandle file) {
    CloseHandle(HandleOf(file));
}

bool ReadFileSize(FileHandle file, uint64_t& size) {
    LARGE_INTEGER got;
    if (!GetFileSizeEx(HandleOf(file), &got)) {
        return false;
    }
    size = static_cast<uint64_t>(got.QuadPart);
    return true;
}

bool ReadFileIdentity(FileHandle file, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(HandleOf(file), &info)) {
        return false;
    }
    // Volume serial number plus the 64-bit file index, put together from its two halves.
    identity = {info.dwVolumeSerialNumber,
                uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
    return true;
}

bool ReadLastWritten(FileHandle file, uint64_t& fileTime) {
    FILETIME written = {};
    if (!GetFileTime(HandleOf(file), nullptr, nullptr, &written)) {
        return false;
    }
    // FILETIME's two halves become one count of 100-ns ticks since 1601.
    fileTime = uint64_t{written.dwHighDateTime} << 32 | written.dwLowDateTime;
    // A time the system cannot read back as a date is no time to tell.
    SYSTEMTIME date;
    return FileTimeToSystemTime(&written, &date);
}

void DeleteFileAtPath(const char* path) {
    wchar_t wide[PATH_UNITS];
    if (WidePath(path, wide)) {
        DeleteFileW(wide);
    }
}

PathKind LookAtPath(const char* path) {
    wchar_t wide[PATH_UNITS];
    const DWORD attributes =
        WidePath(path, wide) ? GetFileAttributesW(wide) : INVALID_FILE_ATTRIBUTES;
    // A path too long to take, a missing path and a path whose attributes cannot be read all give
    // PATH_NOTHING.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return PATH_NOTHING;
    }
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? PATH_FOLDER : PATH_FILE;
}
