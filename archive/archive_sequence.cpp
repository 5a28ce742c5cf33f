// Where the recording goes on: the archive opened at Start, the next file of
// its sequence at the 4 GB seam or in place of a file that is not the
// archive as it was left, and the archive found again by its path after its
// disk failed.
#include "archive_steps.h"

#include <cstring>

namespace {

// Far more files than a week of recording fills; a bound for a folder that
// holds nothing but foreign files of the same names.
constexpr uint32_t MOST_FILES_IN_SEQUENCE = 9999;

// Whether the folder of the archive's path is there.
bool FolderThere(const char* path) {
    char folder[PATH_SIZE];
    memcpy(folder, path, sizeof folder);
    folder[FileNameOf(folder) - folder] = '\0';
    return LookAtPath(folder[0] != '\0' ? folder : ".") == PATH_FOLDER;
}

// The first file after the archive's in its sequence that is new, or an
// archive at the rate with room for a block, opened in its place. Any other
// file is passed over untouched, and a file that fails leaves the archive's
// record as it was: its headers and claims are what a later reopen needs.
ArchiveResult OpenNextFile(ArchiveFile& archive, uint32_t rate) {
    // On the stack of the thread that goes on, the window's at Start or the
    // writer's at the seam: a record of a few kilobytes.
    ArchiveFile next;
    char name[PATH_SIZE];
    memcpy(name, archive.path, sizeof name);
    for (uint32_t tries = 0; tries < MOST_FILES_IN_SEQUENCE; tries++) {
        next = {};
        if (!NextArchiveName(name, next.path, sizeof next.path) || !PathFits(next.path)) {
            break;
        }
        memcpy(name, next.path, sizeof name);
        const bool isNew = LookAtPath(name) == PATH_NOTHING;
        uint32_t foundRate = 0;
        const ArchiveResult opened = OpenArchiveFile(next, rate, foundRate);
        // Why it could not be had: not opened, or its header not written.
        archive.openError = next.openError != 0 ? next.openError : next.writeError;
        if (opened == ARCHIVE_OK) {
            memcpy(next.leftPath, archive.leftPath, sizeof next.leftPath);
            next.leftLength = archive.leftLength;
            archive = next;
            return ARCHIVE_NEXT_FILE;
        }
        if (isNew) {
            break; // not even a new file can be made here
        }
    }
    return ARCHIVE_FULL;
}

// The recording goes on in the next file, leaving the file being written at
// `length`; where no next file can be had, it stays there, closed. A move
// not yet told leaves the file it was from as the one left: the file moved
// to never held audio.
ArchiveResult MoveToNextFile(ArchiveFile& archive, uint32_t length) {
    if (!archive.moveUntold) {
        memcpy(archive.leftPath, archive.path, sizeof archive.leftPath);
        archive.leftLength = length;
    }
    CloseArchiveFile(archive);
    const ArchiveResult moved = OpenNextFile(archive, archive.header.sampleRate);
    archive.awaitingNextFile = moved != ARCHIVE_NEXT_FILE;
    if (archive.awaitingNextFile) {
        // Why no next file could be had.
        archive.writeError = archive.openError;
        archive.length = archive.confirmed = length;
    }
    return moved;
}

} // namespace

ArchiveResult OpenArchive(ArchiveFile& archive, const char* path, uint32_t rate,
                          uint32_t& foundRate) {
    if (!PathFits(path)) {
        // Nothing is opened, and the last path stays as it was.
        archive.openError = SYSTEM_FILENAME_EXCED_RANGE;
        return ARCHIVE_PATH_TOO_LONG;
    }
    CloseArchiveFile(archive);
    archive = {};
    strncpy(archive.path, path, sizeof archive.path - 1);
    if (archive.path[0] == '\0') {
        return ARCHIVE_OK;
    }
    // Said at once, not after the first block. A folder that cannot be asked
    // is left for the open to report.
    uint64_t free = 0;
    if (ArchiveFreeSpace(archive.path, free) && free < sizeof(StereoBlock) + WAV_HEADER_SIZE) {
        return ARCHIVE_NO_ROOM;
    }
    const ArchiveResult status = OpenArchiveFile(archive, rate, foundRate);
    return status == ARCHIVE_FULL ? OpenNextFile(archive, rate) : status;
}

ArchiveResult WriteFrames(ArchiveFile& archive, const StereoBlock& block, uint32_t frames) {
    const uint32_t bytes = frames * FRAME_BYTES;
    // No file open is nothing stored, but for a full one that waits for its
    // next file.
    if (bytes == 0 || (archive.file == NO_FILE && !archive.awaitingNextFile)) {
        return ARCHIVE_OK;
    }
    if (!FitsInFile(archive.length, bytes)) {
        // The full file's header claims all it holds, and is flushed; the
        // audio goes whole into the next file. Without a next file it is
        // tried again, as a full disk is.
        const ArchiveResult claimed = ClaimWritten(archive);
        if (claimed != ARCHIVE_OK) {
            return claimed;
        }
        if (archive.file != NO_FILE && !Flush(archive)) {
            StartAgainFromConfirmed(archive);
            return ARCHIVE_WRITE_FAILED;
        }
        const ArchiveResult moved = MoveToNextFile(archive, archive.length);
        if (moved != ARCHIVE_NEXT_FILE) {
            return moved;
        }
        archive.moveUntold = true;
    }
    const ArchiveResult appended = AppendFrames(archive, block, bytes);
    if (appended != ARCHIVE_OK) {
        return appended;
    }
    const ArchiveResult result = archive.moveUntold ? ARCHIVE_NEXT_FILE : ARCHIVE_OK;
    archive.moveUntold = false;
    return result;
}

ReopenResult ReopenArchive(ArchiveFile& archive, uint32_t& error) {
    CloseArchiveFile(archive);
    bool made = false;
    const FileResult opened =
        OpenFileAt(archive.path, USE_ARCHIVE, OPENING_EXISTING, archive.file, made);
    if (opened.outcome != FILE_DONE) {
        archive.file = NO_FILE;
        error = opened.error;
        return JudgeReopenFailure(error, FolderThere(archive.path));
    }
    // The very file, as it was left: a header it was given, and all the
    // audio a flush confirmed.
    FileIdentity identity = {};
    uint64_t size = 0;
    WavHeader found;
    const bool ours = ReadFileIdentity(archive.file, identity) &&
                      identity.volume == archive.identity.volume &&
                      identity.index == archive.identity.index &&
                      ReadFileSize(archive.file, size) && size >= archive.confirmed &&
                      ReadFileAt(archive.file, 0, &found, WAV_HEADER_SIZE).outcome == FILE_DONE &&
                      (memcmp(&found, &archive.writtenHeader, WAV_HEADER_SIZE) == 0 ||
                       memcmp(&found, &archive.triedHeader, WAV_HEADER_SIZE) == 0 ||
                       memcmp(&found, &archive.flushedHeader, WAV_HEADER_SIZE) == 0);
    if (!ours) {
        CloseArchiveFile(archive);
        return REOPEN_FOREIGN;
    }
    StartAgainFromConfirmed(archive);
    return REOPEN_SAME;
}

ArchiveResult GoOnInNextFile(ArchiveFile& archive) {
    const ArchiveResult moved = MoveToNextFile(archive, archive.confirmed);
    // The caller tells this move at once.
    archive.moveUntold = false;
    return moved;
}
