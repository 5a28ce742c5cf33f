// Where the recording goes on: the next file of the archive's sequence, at
// the 4 GB seam or in place of a file that is not the archive as it was
// left; and the archive found again by its path after its disk failed.
#include "archive_file.h"

#include <cstring>

namespace {

// Far more files than a week of recording fills; a bound for a folder that
// holds nothing but foreign files of the same names.
constexpr uint32_t MOST_FILES_IN_SEQUENCE = 9999;

// Whether the open file is the one the archive was opened as.
bool SameIdentity() {
    BY_HANDLE_FILE_INFORMATION info = {};
    return GetFileInformationByHandle(gArchiveFile, &info) &&
           info.dwVolumeSerialNumber == gVolume &&
           (uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow) == gFileIndex;
}

// Whether the folder of the archive's path is there.
bool FolderThere() {
    char folder[PATH_SIZE];
    memcpy(folder, gArchivePath, sizeof folder);
    folder[FileNameOf(folder) - folder] = '\0';
    wchar_t wide[PATH_UNITS];
    const DWORD attributes = WidePath(folder[0] != '\0' ? folder : ".", wide)
                                 ? GetFileAttributesW(wide)
                                 : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

// The first file after gArchivePath in its sequence that is new, or an archive at
// the rate with room for a block. Any other file is passed over untouched.
ArchiveResult OpenNextFile(uint32_t rate) {
    char name[sizeof gArchivePath];
    memcpy(name, gArchivePath, sizeof name);
    for (uint32_t tries = 0; tries < MOST_FILES_IN_SEQUENCE; tries++) {
        char next[sizeof name];
        wchar_t wide[PATH_UNITS];
        if (!NextArchiveName(name, next, sizeof next) || !WidePath(next, wide)) {
            break;
        }
        memcpy(name, next, sizeof name);
        const bool isNew = GetFileAttributesW(wide) == INVALID_FILE_ATTRIBUTES;
        uint32_t foundRate = 0;
        if (OpenFile(name, rate, foundRate) == ARCHIVE_OK) {
            memcpy(gArchivePath, name, sizeof gArchivePath);
            return ARCHIVE_NEXT_FILE;
        }
        if (isNew) {
            break; // not even a new file can be made here
        }
    }
    return ARCHIVE_FULL;
}

ArchiveResult MoveToNextFile(uint32_t length) {
    memcpy(gSeamPath, gArchivePath, sizeof gSeamPath);
    gSeamLength = length;
    if (gArchiveFile != INVALID_HANDLE_VALUE) {
        CloseFile();
    }
    const ArchiveResult moved = OpenNextFile(gWavHeader.sampleRate);
    gAwaitingNextFile = moved != ARCHIVE_NEXT_FILE;
    if (gAwaitingNextFile) {
        gArchiveLength = gConfirmedLength = length;
    }
    return moved;
}

ReopenResult ReopenArchive(uint32_t& error) {
    if (gArchiveFile != INVALID_HANDLE_VALUE) {
        CloseFile();
    }
    wchar_t wide[PATH_UNITS];
    WidePath(gArchivePath, wide);
    gArchiveFile = CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (gArchiveFile == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        // Its folder back without it: the archive is not there to go on in.
        return error == ERROR_FILE_NOT_FOUND && FolderThere() ? REOPEN_FOREIGN : REOPEN_ABSENT;
    }
    // The very file, as it was left: the header last written or the one
    // last flushed, and all the audio a flush confirmed.
    LARGE_INTEGER size;
    WavHeader found;
    DWORD got = 0;
    const bool ours =
        SameIdentity() && GetFileSizeEx(gArchiveFile, &size) && size.QuadPart >= gConfirmedLength &&
        ReadFile(gArchiveFile, &found, WAV_HEADER_SIZE, &got, nullptr) && got == WAV_HEADER_SIZE &&
        (memcmp(&found, &gWrittenHeader, WAV_HEADER_SIZE) == 0 ||
         memcmp(&found, &gFlushedHeader, WAV_HEADER_SIZE) == 0);
    if (!ours) {
        CloseFile();
        return REOPEN_FOREIGN;
    }
    StartAgainFromConfirmed();
    return REOPEN_SAME;
}

ArchiveResult GoOnInNextFile() {
    return MoveToNextFile(gConfirmedLength);
}

const char* FullArchive(uint32_t& length) {
    length = gSeamLength;
    return gSeamPath;
}
