#include "archive_file.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

// The open archive's header, as it is written to the file.
WavHeader gWavHeader;
// The archive file open for writing, or none.
HANDLE gArchiveFile = INVALID_HANDLE_VALUE;
// The file being written, or the last one.
char gArchivePath[PATH_SIZE];
// The full file the recording last went on from at the 4 GB seam.
char gSeamPath[PATH_SIZE];
// That file's length when it was left.
uint32_t gSeamLength;
// Where the next audio goes in the open file. The file is never cut: after
// a failure, writing starts again at the length the last good flush
// confirmed, over whatever the failed writes may have left.
uint32_t gArchiveLength;
// The length the last good flush confirmed, or the file's at its opening:
// audio the writer keeps until then, audio the file held before.
uint32_t gConfirmedLength;
// The header last written: the archive found again is taken for ours only
// with it, or with the one the last good flush carried.
WavHeader gWrittenHeader;
// The header the last good flush carried to the disk.
WavHeader gFlushedHeader;
// A failure may have lost the header last written: it is written again.
bool gHeaderInDoubt;
// A full file was left at the 4 GB seam with no next file to go on in yet.
bool gAwaitingNextFile;
// The volume the archive is on, to know it again.
DWORD gVolume;
// The archive's own number on that volume.
uint64_t gFileIndex;
// The system's reason why the last open failed.
uint32_t gOpenError;
// The system's reason why the last write or flush failed.
uint32_t gWriteError;
// The file length that the header last written claims.
uint32_t gWrittenClaim;
// The file length that the header last flushed to the disk claims.
uint32_t gFlushedClaim;

// The recording went on in the next file at the seam, but its first write
// there failed: the move is told with the first write that goes through.
bool gMoveUntold;

bool HasRoomFor(uint32_t length, uint32_t bytes) {
    return uint64_t{length} + bytes <= UINT32_MAX;
}

bool MoveTo(uint32_t offset) {
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    return SetFilePointerEx(gArchiveFile, distance, nullptr, FILE_BEGIN) != 0;
}

// A write cut short without a reason of its own is a full disk. The reason
// of a failure stays for the report, whatever the clean-up does after it.
bool WriteAt(uint32_t offset, const void* data, DWORD size) {
    DWORD written = 0;
    if (!MoveTo(offset) || !WriteFile(gArchiveFile, data, size, &written, nullptr)) {
        gWriteError = GetLastError();
        return false;
    }
    if (written != size) {
        gWriteError = ERROR_DISK_FULL;
    }
    return written == size;
}

// Write-through is not honoured everywhere: a flush is what puts the writes
// before it on the disk, and with them the header last written.
bool Flush() {
    if (!FlushFileBuffers(gArchiveFile)) {
        gWriteError = GetLastError();
        return false;
    }
    gFlushedClaim = gWrittenClaim;
    gFlushedHeader = gWrittenHeader;
    return true;
}

// Written after the audio it claims has been flushed, and flushed with the
// next block's audio or at the end: a header on the disk never claims audio
// that is not.
bool WriteHeader(uint32_t length) {
    StampWavHeader(gWavHeader, gWavHeader.sampleRate, length);
    if (!WriteAt(0, &gWavHeader, WAV_HEADER_SIZE)) {
        return false;
    }
    gWrittenClaim = length;
    gWrittenHeader = gWavHeader;
    gHeaderInDoubt = false;
    return true;
}

// A failed write or flush proves nothing of what was written since the last
// good flush, the header among it: all of it is written again.
void StartAgainFromConfirmed() {
    gArchiveLength = gConfirmedLength;
    gHeaderInDoubt = true;
}

void CloseFile() {
    CloseHandle(gArchiveFile);
    gArchiveFile = INVALID_HANDLE_VALUE;
}

ArchiveResult WriteFrames(const StereoBlock& block, uint32_t frames) {
    const uint32_t bytes = frames * FRAME_BYTES;
    // No file open is nothing stored, but for a full one that waits for its
    // next file.
    if (bytes == 0 || (gArchiveFile == INVALID_HANDLE_VALUE && !gAwaitingNextFile)) {
        return ARCHIVE_OK;
    }
    ArchiveResult moved = ARCHIVE_OK;
    if (!HasRoomFor(gArchiveLength, bytes)) {
        // The full file's header claims all it holds once it is flushed; the
        // audio goes whole into the next file. Without a next file it is
        // tried again, as a full disk is.
        const ArchiveResult claimed = ClaimWritten();
        if (claimed != ARCHIVE_OK) {
            return claimed;
        }
        if (gArchiveFile != INVALID_HANDLE_VALUE) {
            Flush();
        }
        moved = MoveToNextFile(gArchiveLength);
        if (moved != ARCHIVE_NEXT_FILE) {
            return moved;
        }
        gMoveUntold = true;
    }
    if (gArchiveFile == INVALID_HANDLE_VALUE) {
        gWriteError = ERROR_INVALID_HANDLE;
        return ARCHIVE_WRITE_FAILED;
    }
    if (!WriteAt(gArchiveLength, &block, bytes)) {
        StartAgainFromConfirmed();
        return ARCHIVE_WRITE_FAILED;
    }
    gArchiveLength += bytes;
    moved = gMoveUntold ? ARCHIVE_NEXT_FILE : ARCHIVE_OK;
    gMoveUntold = false;
    return moved;
}

bool ArchiveHasRoomFor(uint32_t bytes) {
    return HasRoomFor(gArchiveLength, bytes);
}

ArchiveResult ClaimWritten() {
    if (gArchiveFile == INVALID_HANDLE_VALUE ||
        (gWrittenClaim == gArchiveLength && !gHeaderInDoubt)) {
        return ARCHIVE_OK;
    }
    if (!Flush()) {
        StartAgainFromConfirmed();
        return ARCHIVE_WRITE_FAILED;
    }
    gConfirmedLength = gArchiveLength;
    if (!WriteHeader(gArchiveLength)) {
        gHeaderInDoubt = true;
        return ARCHIVE_HEADER_FAILED;
    }
    return ARCHIVE_OK;
}

uint32_t ArchiveWriteError() {
    return gWriteError;
}

uint32_t ArchivePosition() {
    return gArchiveFile == INVALID_HANDLE_VALUE ? 0 : gArchiveLength;
}

const char* ArchivePath() {
    return gArchivePath;
}

ArchiveResult FinaliseArchive() {
    if (gArchiveFile == INVALID_HANDLE_VALUE) {
        // Its disk out of reach, or no file at all: what is on the disk
        // claims what the last flush carried.
        return gFlushedClaim < gConfirmedLength ? ARCHIVE_HEADER_FAILED : ARCHIVE_OK;
    }
    // Only what a flush confirmed is claimed; what a failed write left after
    // it, audio given up, goes, and nothing before it.
    const bool written = MoveTo(gConfirmedLength) && SetEndOfFile(gArchiveFile) &&
                         WriteHeader(gConfirmedLength) && Flush();
    CloseFile();
    return written ? ARCHIVE_OK : ARCHIVE_HEADER_FAILED;
}

void PauseArchive() {
    if (gArchiveFile != INVALID_HANDLE_VALUE) {
        Flush();
    }
}

void ArchiveClaims(uint32_t& length, uint32_t& claimed) {
    length = gArchiveLength;
    claimed = gFlushedClaim;
}
