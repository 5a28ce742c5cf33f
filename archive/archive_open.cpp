// One file of the archive opened: a new file given this program's header,
// or an existing archive of this kind taken as it is.
#include "archive_steps.h"

#include <algorithm>

namespace {

// A file no larger than this is read through to see if it holds nothing but
// zeros: the most a crash can leave of a new archive is its header and the
// audio of its first flush, far less.
constexpr uint64_t MOST_ZEROS_READ = 16 << 20;
// How much of a file is looked at in one read for anything but zeros: small
// enough for the stack of the thread that opens it, the window's at Start or
// the writer's at the seam.
constexpr uint32_t ZEROS_LOOK_SIZE = 4 << 10;

// Takes an existing file if it is an archive of this kind at the rate given,
// to go on after its last whole frame; leaves it untouched otherwise. All it
// holds is kept, whatever its header claims: a file a streaming tool wrote
// claims nothing and holds all of its audio.
ArchiveResult TakeExistingArchive(ArchiveFile& archive, uint64_t size, uint32_t rate,
                                  uint32_t& foundRate) {
    if (size < WAV_HEADER_SIZE || size > UINT32_MAX) {
        return ARCHIVE_NOT_WAV;
    }
    WavHeader found;
    if (ReadFileAt(archive.file, 0, &found, WAV_HEADER_SIZE).outcome != FILE_DONE) {
        return ARCHIVE_CANNOT_OPEN;
    }
    const ArchiveResult status = CheckWavHeader(found, rate);
    if (status != ARCHIVE_OK) {
        foundRate = found.sampleRate;
        return status;
    }
    const uint32_t whole = static_cast<uint32_t>(size - (size - WAV_HEADER_SIZE) % FRAME_BYTES);
    if (!FitsInFile(whole, sizeof(StereoBlock))) {
        return ARCHIVE_FULL;
    }
    archive.header = archive.writtenHeader = archive.triedHeader = archive.flushedHeader = found;
    const uint64_t claimed = uint64_t{found.dataSize} + WAV_HEADER_SIZE;
    archive.writtenClaim = archive.flushedClaim =
        claimed < whole ? static_cast<uint32_t>(claimed) : whole;
    archive.length = archive.confirmed = whole;
    archive.headerInDoubt = false;
    return ARCHIVE_OK;
}

// Whether the open file, `size` bytes long, holds nothing but zeros: what a
// power cut can leave of a new archive whose size reached the disk before
// its header did.
bool OnlyZeros(FileHandle file, uint64_t size) {
    if (size > MOST_ZEROS_READ) {
        return false;
    }
    char look[ZEROS_LOOK_SIZE];
    for (uint64_t at = 0; at < size;) {
        const uint32_t part = static_cast<uint32_t>(std::min<uint64_t>(size - at, ZEROS_LOOK_SIZE));
        if (ReadFileAt(file, at, look, part).outcome != FILE_DONE) {
            return false;
        }
        if (std::any_of(look, look + part, [](char c) { return c != 0; })) {
            return false;
        }
        at += part;
    }
    return true;
}

// A new archive: this program's header, on the disk before any audio is
// written after it, so that whenever the power goes the file is an archive.
ArchiveResult StartNewArchive(ArchiveFile& archive, uint32_t rate) {
    InitWavHeader(archive.header, rate);
    archive.length = archive.confirmed = WAV_HEADER_SIZE;
    archive.flushedClaim = 0;
    archive.flushedHeader = {};
    archive.lastWritten = 0;
    return WriteHeader(archive, archive.length) && Flush(archive) ? ARCHIVE_OK
                                                                  : ARCHIVE_WRITE_FAILED;
}

} // namespace

ArchiveResult OpenArchiveFile(ArchiveFile& archive, uint32_t rate, uint32_t& foundRate) {
    if (!PathFits(archive.path)) {
        archive.openError = SYSTEM_FILENAME_EXCED_RANGE;
        return ARCHIVE_PATH_TOO_LONG;
    }
    // No sharing: nobody else reads or writes the archive while it is open.
    bool made = false;
    const FileResult opened =
        OpenFileAt(archive.path, USE_ARCHIVE, OPENING_ANY, archive.file, made);
    archive.openError = opened.error;
    if (opened.outcome != FILE_DONE) {
        archive.file = NO_FILE;
        return ARCHIVE_CANNOT_OPEN;
    }
    uint64_t size = 0;
    ArchiveResult status;
    if (!ReadFileSize(archive.file, size)) {
        status = ARCHIVE_CANNOT_OPEN;
    } else if (size == 0) {
        status = StartNewArchive(archive, rate);
    } else if (OnlyZeros(archive.file, size)) {
        // No audio can be placed without a header: the file starts anew,
        // cut to nothing so that no zeros stand after its audio.
        status = CutFileAt(archive.file, 0).outcome == FILE_DONE ? StartNewArchive(archive, rate)
                                                                 : ARCHIVE_WRITE_FAILED;
    } else {
        // Before any write, for the timeline of a recording that ended unseen.
        if (!ReadLastWritten(archive.file, archive.lastWritten)) {
            archive.lastWritten = 0;
        }
        status = TakeExistingArchive(archive, size, rate, foundRate);
    }
    if (status == ARCHIVE_OK && !ReadFileIdentity(archive.file, archive.identity)) {
        archive.identity = {};
    }
    if (status != ARCHIVE_OK) {
        CloseArchiveFile(archive);
        // A file made here that could not even take its header, as on a full
        // disk, is not left behind, whichever next file is tried after it.
        if (made && size == 0) {
            DeleteFileAtPath(archive.path);
        }
    }
    return status;
}
