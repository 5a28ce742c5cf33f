// The archive opened at Start: a new file given this program's header, or an
// existing archive of this kind taken as it is, or the next file of its
// sequence when it is full.
#include "archive_file.h"

#include <cstring>

namespace {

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
    ArchiveResult status;
    if (!GetFileSizeEx(gArchiveFile, &size)) {
        status = ARCHIVE_CANNOT_OPEN;
    } else if (size.QuadPart == 0) {
        // A new archive has its header before any audio.
        InitWavHeader(gWavHeader);
        gWavHeader.sampleRate = rate;
        gArchiveLength = gConfirmedLength = WAV_HEADER_SIZE;
        gFlushedClaim = 0;
        gFlushedHeader = {};
        status = WriteHeader(gArchiveLength) ? ARCHIVE_OK : ARCHIVE_WRITE_FAILED;
    } else {
        status = TakeExistingArchive(static_cast<uint64_t>(size.QuadPart), rate, foundRate);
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

uint32_t ArchiveOpenError() {
    return gOpenError;
}
