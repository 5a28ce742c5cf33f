// The open archive's writes, flushes and headers: audio on the disk before
// the header that claims it, and nothing claimed that a flush has not
// confirmed.
#include "archive_steps.h"

bool FitsInFile(uint32_t length, uint32_t bytes) {
    return uint64_t{length} + bytes <= UINT32_MAX;
}

// A write cut short is a full disk. The reason of a failure stays for the
// report, whatever the clean-up does after it.
bool WriteAt(ArchiveFile& archive, uint32_t offset, const void* data, uint32_t size) {
    const FileResult result = WriteFileAt(archive.file, offset, data, size);
    // A write that goes through ends the last failure: its reason is never
    // told for a later one.
    archive.writeError = result.outcome == FILE_DONE ? 0 : result.error;
    return result.outcome == FILE_DONE;
}

// Write-through is not honoured everywhere: a flush is what puts the writes
// before it on the disk, and with them the header last written.
bool Flush(ArchiveFile& archive) {
    const FileResult result = FlushFileAt(archive.file);
    if (result.outcome != FILE_DONE) {
        archive.writeError = result.error;
        return false;
    }
    archive.flushedClaim = archive.writtenClaim;
    archive.flushedHeader = archive.writtenHeader;
    return true;
}

bool WriteHeader(ArchiveFile& archive, uint32_t length) {
    StampWavHeader(archive.header, archive.header.sampleRate, length);
    archive.triedHeader = archive.header;
    if (!WriteAt(archive, 0, &archive.header, WAV_HEADER_SIZE)) {
        return false;
    }
    archive.writtenClaim = length;
    archive.writtenHeader = archive.header;
    archive.headerInDoubt = false;
    return true;
}

void StartAgainFromConfirmed(ArchiveFile& archive) {
    archive.length = archive.confirmed;
    archive.headerInDoubt = true;
}

void CloseArchiveFile(ArchiveFile& archive) {
    if (archive.file != NO_FILE) {
        CloseFileAt(archive.file);
        archive.file = NO_FILE;
    }
}

ArchiveResult AppendFrames(ArchiveFile& archive, const StereoBlock& block, uint32_t bytes) {
    if (archive.file == NO_FILE) {
        archive.writeError = SYSTEM_INVALID_HANDLE;
        return ARCHIVE_WRITE_FAILED;
    }
    if (!WriteAt(archive, archive.length, &block, bytes)) {
        StartAgainFromConfirmed(archive);
        return ARCHIVE_WRITE_FAILED;
    }
    archive.length += bytes;
    return ARCHIVE_OK;
}

bool ArchiveHasRoomFor(const ArchiveFile& archive, uint32_t bytes) {
    return FitsInFile(archive.length, bytes);
}

ArchiveResult ClaimWritten(ArchiveFile& archive) {
    // Nothing to claim only when nothing written is unconfirmed: audio
    // written again where a header already claims it (a join a crash cut
    // short, joined again) is flushed all the same.
    if (archive.file == NO_FILE ||
        (archive.writtenClaim == archive.length && archive.confirmed == archive.length &&
         !archive.headerInDoubt)) {
        return ARCHIVE_OK;
    }
    if (!Flush(archive)) {
        StartAgainFromConfirmed(archive);
        return ARCHIVE_WRITE_FAILED;
    }
    archive.confirmed = archive.length;
    if (!WriteHeader(archive, archive.length)) {
        archive.headerInDoubt = true;
        return ARCHIVE_HEADER_FAILED;
    }
    return ARCHIVE_OK;
}

uint32_t ArchivePosition(const ArchiveFile& archive) {
    return archive.file == NO_FILE ? 0 : archive.length;
}

ArchiveResult FinaliseArchive(ArchiveFile& archive) {
    if (archive.file == NO_FILE) {
        // Its disk out of reach, or no file at all: what is on the disk
        // claims what the last flush carried.
        return archive.flushedClaim < archive.confirmed ? ARCHIVE_HEADER_FAILED : ARCHIVE_OK;
    }
    // Only what a flush confirmed is claimed; what a failed write left after
    // it, audio given up, goes, and nothing before it.
    const bool written = CutFileAt(archive.file, archive.confirmed).outcome == FILE_DONE &&
                         WriteHeader(archive, archive.confirmed) && Flush(archive);
    CloseArchiveFile(archive);
    return written ? ARCHIVE_OK : ARCHIVE_HEADER_FAILED;
}

bool PauseArchive(ArchiveFile& archive) {
    return archive.file == NO_FILE || Flush(archive);
}

bool CutArchiveBack(ArchiveFile& archive, uint32_t length) {
    // The header first: a crash between leaves audio that no header claims,
    // never a claim past the file's end.
    if (archive.file == NO_FILE || length > archive.confirmed || !WriteHeader(archive, length) ||
        !Flush(archive) || CutFileAt(archive.file, length).outcome != FILE_DONE) {
        return false;
    }
    archive.length = archive.confirmed = length;
    return true;
}
