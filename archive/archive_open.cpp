// The archive opened at Start: a new file given this program's header, or an
// existing archive of this kind taken as it is, or the next file of its
// sequence when it is full.
#include "archive_file.h"

#include <algorithm>
#include <cstring>

namespace {

// A file no larger than this is read through to see if it holds nothing but
// zeros: the most a crash can leave of a new archive is its header and the
// audio of its first flush, far less.
constexpr uint64_t MOST_ZEROS_READ = 16 << 20;

// When the file opened was last written before it was opened, in the
// system's file time; 0 for a new one.
uint64_t gFoundWritten;
// A part of a file read through for anything but zeros.
char gZerosLook[64 << 10];

// Which volume and file the open archive is.
void NoteIdentity() {
    BY_HANDLE_FILE_INFORMATION info = {};
    GetFileInformationByHandle(gArchiveFile, &info);
    gVolume = info.dwVolumeSerialNumber;
    gFileIndex = uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
}

// Takes an existing file if it is an archive of this kind at the rate given,
// to go on after its last whole frame; leaves it untouched otherwise. All it
// holds is kept, whatever its header claims: a file a streaming tool wrote
// claims nothing and holds all of its audio.
ArchiveResult TakeExistingArchive(uint64_t size, uint32_t rate, uint32_t& foundRate) {
    WavHeader found;
    DWORD got = 0;
    if (size < WAV_HEADER_SIZE || size > UINT32_MAX) {
        return ARCHIVE_NOT_WAV;
    }
    if (!ReadFile(gArchiveFile, &found, WAV_HEADER_SIZE, &got, nullptr) || got != WAV_HEADER_SIZE) {
        return ARCHIVE_CANNOT_OPEN;
    }
    const ArchiveResult status = CheckWavHeader(found, rate);
    if (status != ARCHIVE_OK) {
        foundRate = found.sampleRate;
        return status;
    }
    const uint32_t whole = static_cast<uint32_t>(size - (size - WAV_HEADER_SIZE) % FRAME_BYTES);
    if (!HasRoomFor(whole, sizeof(StereoBlock))) {
        return ARCHIVE_FULL;
    }
    gWavHeader = gWrittenHeader = gFlushedHeader = found;
    const uint64_t claimed = uint64_t{found.dataSize} + WAV_HEADER_SIZE;
    gWrittenClaim = gFlushedClaim = claimed < whole ? static_cast<uint32_t>(claimed) : whole;
    gArchiveLength = gConfirmedLength = whole;
    gHeaderInDoubt = false;
    return ARCHIVE_OK;
}

// Whether the open file, `size` bytes long, holds nothing but zeros: what a
// power cut can leave of a new archive whose size reached the disk before
// its header did.
bool OnlyZeros(uint64_t size) {
    if (size > MOST_ZEROS_READ) {
        return false;
    }
    for (uint64_t at = 0; at < size;) {
        DWORD got = 0;
        const DWORD part = static_cast<DWORD>(std::min<uint64_t>(size - at, sizeof gZerosLook));
        if (!ReadFile(gArchiveFile, gZerosLook, part, &got, nullptr) || got != part) {
            return false;
        }
        for (DWORD i = 0; i < part; i++) {
            if (gZerosLook[i] != 0) {
                return false;
            }
        }
        at += part;
    }
    return true;
}

// A new archive: this program's header, on the disk before any audio is
// written after it, so that whenever the power goes the file is an archive.
ArchiveResult StartNewArchive(uint32_t rate) {
    InitWavHeader(gWavHeader);
    gWavHeader.sampleRate = rate;
    gArchiveLength = gConfirmedLength = WAV_HEADER_SIZE;
    gFlushedClaim = 0;
    gFlushedHeader = {};
    gFoundWritten = 0;
    return WriteHeader(gArchiveLength) && Flush() ? ARCHIVE_OK : ARCHIVE_WRITE_FAILED;
}

} // namespace

ArchiveResult OpenFile(const char* path, uint32_t rate, uint32_t& foundRate) {
    wchar_t wide[PATH_UNITS];
    if (!WidePath(path, wide)) {
        gOpenError = ERROR_FILENAME_EXCED_RANGE;
        return ARCHIVE_PATH_TOO_LONG;
    }
    // No sharing: nobody else reads or writes the archive while it is open.
    gArchiveFile = CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    gOpenError = gArchiveFile == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (gArchiveFile == INVALID_HANDLE_VALUE) {
        return ARCHIVE_CANNOT_OPEN;
    }
    const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
    LARGE_INTEGER size = {};
    FILETIME written = {};
    ArchiveResult status;
    if (!GetFileSizeEx(gArchiveFile, &size)) {
        status = ARCHIVE_CANNOT_OPEN;
    } else if (size.QuadPart == 0) {
        status = StartNewArchive(rate);
    } else if (OnlyZeros(static_cast<uint64_t>(size.QuadPart))) {
        // No audio can be placed without a header: the file starts anew,
        // cut to nothing so that no zeros stand after its audio.
        status =
            MoveTo(0) && SetEndOfFile(gArchiveFile) ? StartNewArchive(rate) : ARCHIVE_WRITE_FAILED;
    } else {
        // Before any write, for the timeline of a recording that ended unseen.
        gFoundWritten = GetFileTime(gArchiveFile, nullptr, nullptr, &written)
                            ? uint64_t{written.dwHighDateTime} << 32 | written.dwLowDateTime
                            : 0;
        status = MoveTo(0)
                     ? TakeExistingArchive(static_cast<uint64_t>(size.QuadPart), rate, foundRate)
                     : ARCHIVE_CANNOT_OPEN;
    }
    if (status != ARCHIVE_OK) {
        CloseFile();
        // A file made here that could not even take its header, as on a full
        // disk, is not left behind, whichever next file is tried after it.
        if (created && size.QuadPart == 0) {
            DeleteFileW(wide);
        }
    } else {
        NoteIdentity();
    }
    return status;
}

ArchiveResult OpenArchive(const char* path, uint32_t rate, uint32_t& foundRate) {
    if (!PathFits(path)) {
        // Nothing is opened, and the last path stays as it was.
        gOpenError = ERROR_FILENAME_EXCED_RANGE;
        return ARCHIVE_PATH_TOO_LONG;
    }
    strncpy(gArchivePath, path, sizeof gArchivePath - 1);
    gAwaitingNextFile = false;
    gMoveUntold = false;
    if (gArchivePath[0] == '\0') {
        return ARCHIVE_OK;
    }
    // Said at once, not after the first block. A folder that cannot be asked
    // is left for the open to report.
    uint64_t free = 0;
    if (ArchiveFreeSpace(gArchivePath, free) && free < sizeof(StereoBlock) + WAV_HEADER_SIZE) {
        return ARCHIVE_NO_ROOM;
    }
    const ArchiveResult status = OpenFile(gArchivePath, rate, foundRate);
    return status == ARCHIVE_FULL ? OpenNextFile(rate) : status;
}

bool ArchiveLastWritten(uint64_t& fileTime) {
    fileTime = gFoundWritten;
    return gFoundWritten != 0;
}

uint32_t ArchiveOpenError() {
    return gOpenError;
}
