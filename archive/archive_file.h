// The WAV archive file being written: a record of the open file and the
// operations that append conditioned blocks to it, claim them, find it again
// after its disk failed, and go on in the next file of its sequence.
// Everything here is decided over the plain file calls of file_calls.h.
// Portable: no platform header.
#pragma once

#include "file_calls.h"
#include "outage.h"
#include "wav_header.h"

#include <cstdint>

struct ArchiveFile {
    // The file being written, or the last one.
    char path[PATH_SIZE];
    FileHandle file;
    // Which file it is on its volume, to know it again by its path.
    FileIdentity identity;
    // Its header as it is written: the rate and format of all it holds.
    WavHeader header;
    // The header last written, the one last tried (a write reported failed
    // may still have landed) and the one the last good flush carried: the
    // archive found again is taken for ours with any of them.
    WavHeader writtenHeader;
    WavHeader triedHeader;
    WavHeader flushedHeader;
    // The file lengths those headers claim.
    uint32_t writtenClaim;
    uint32_t flushedClaim;
    // A failure may have lost the header last written: it is written again.
    bool headerInDoubt;
    // Where the next audio goes. The file is never cut below `confirmed`:
    // after a failure, writing starts again there, over whatever the failed
    // writes may have left.
    uint32_t length;
    // What the last good flush confirmed, or what the file held when opened.
    uint32_t confirmed;
    // When the file was last written before it was opened, in the system's
    // file time; 0 for a file started anew here.
    uint64_t lastWritten;
    // The file the recording last went on from, at the 4 GB seam or because
    // it was not the archive as it was left, and its length then.
    char leftPath[PATH_SIZE];
    uint32_t leftLength;
    // A full file was left with no next file to go on in yet.
    bool awaitingNextFile;
    // The recording went on in the next file, but its first write there
    // failed: the move is told with the first write that goes through.
    bool moveUntold;
    // The system's reasons why the last open, and the last write or flush,
    // failed.
    uint32_t openError;
    uint32_t writeError;
};

// Opens the archive at `path`. A new file gets this program's header, at
// `rate`, on the disk before any audio; so does one that holds nothing but
// zeros, as a power cut can leave a new one. An existing archive keeps its
// own header, and all it holds. An empty path opens nothing and is not an
// error: nothing is stored, and ArchivePosition gives 0. On
// ARCHIVE_OTHER_RATE, foundRate is the archive's. An archive with no room
// for another block is left for the next file of its sequence
// (ARCHIVE_NEXT_FILE). ARCHIVE_NO_ROOM, creating nothing, when the disk has
// no room for one block. A path longer than Windows allows is refused
// (ARCHIVE_PATH_TOO_LONG), never cut.
ArchiveResult OpenArchive(ArchiveFile& archive, const char* path, uint32_t rate,
                          uint32_t& foundRate);
// Writes the first `frames` frames of the block at the archive's end;
// ARCHIVE_NEXT_FILE when they went whole into the next file of the sequence
// (`leftPath` tells which file was left). What is written is on the disk
// and claimed by the header only once ClaimWritten has been called. After a
// write or flush that failed, writing starts again where the last good
// flush confirmed, so that the caller writes again all it wrote since.
// ARCHIVE_FULL at the seam with no next file to be had (`writeError` says
// why): tried again, it tries the next file again.
ArchiveResult WriteFrames(ArchiveFile& archive, const StereoBlock& block, uint32_t frames);
// Whether `bytes` more fit in the file being written, under 4 GiB.
bool ArchiveHasRoomFor(const ArchiveFile& archive, uint32_t bytes);
// Flushes what was written since the last claim, then writes the header
// that claims it, which the next flush carries to the disk: one flush for
// any number of writes. ARCHIVE_WRITE_FAILED when the flush failed (nothing
// since the last good one is confirmed); ARCHIVE_HEADER_FAILED when the
// audio is confirmed but its header could not be written, and is to be
// written again.
ArchiveResult ClaimWritten(ArchiveFile& archive);
// Where the next audio goes in the open file; 0 with no file open.
uint32_t ArchivePosition(const ArchiveFile& archive);
// The header claims what a flush confirmed, and the file is closed.
// ARCHIVE_HEADER_FAILED when the header could not be written at the end:
// the audio is all on the disk, the header there may claim less of it.
ArchiveResult FinaliseArchive(ArchiveFile& archive);
// The archive's header claims `length`, no more than a flush confirmed, and
// the file is cut there: what stood after it is audio that waits on this
// PC's disk still, to be joined again. False, with the file as it was or
// claiming less, if it could not be.
bool CutArchiveBack(ArchiveFile& archive, uint32_t length);
// The recording pauses (its device is gone): the last header goes to the
// disk. False if the flush failed.
bool PauseArchive(ArchiveFile& archive);
// After a failure: the handle is closed and the archive opened again by its
// path, and taken only if it is the very file as it was left, its header
// one written, tried or flushed, holding all the audio a flush confirmed;
// writing then starts again where that flush confirmed. A file that is not,
// or a path where the archive cannot be had, is left untouched
// (REOPEN_FOREIGN); `error` says why it could not be opened.
ReopenResult ReopenArchive(ArchiveFile& archive, uint32_t& error);
// The recording goes on in the next file of the sequence in place of one
// that is not the archive as it was left.
ArchiveResult GoOnInNextFile(ArchiveFile& archive);
