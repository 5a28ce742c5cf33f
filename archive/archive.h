// The WAV archive file: the operations that append conditioned blocks to it,
// and its folders and free space.
#pragma once

#include "outage.h"
#include "wav_header.h"

#include <cstdint>

// The archive file being written. OpenArchive sets up its header record:
// a new file gets this program's, at `rate`, on the disk before any audio;
// so does one that holds nothing but zeros, as a power cut can leave a new
// one. An existing archive keeps its own header, and all it holds.
// An empty path opens nothing and is not an error: nothing is stored, and
// ArchivePosition gives 0. On ARCHIVE_OTHER_RATE, foundRate is the archive's.
// An archive with no room for another block is left for the next file of its
// sequence (ARCHIVE_NEXT_FILE); so is a full one when audio does not fit.
// Audio is flushed to the disk before the header that claims it is written;
// that header reaches the disk with the next flush of audio, or with the
// flush that ends the file's writing (Stop, Close, the 4 GB seam, a failure,
// PauseArchive). ARCHIVE_NO_ROOM, creating nothing, when the disk has no room
// for one block. A path longer than Windows allows is refused
// (ARCHIVE_PATH_TOO_LONG), never cut.
ArchiveResult OpenArchive(const char* path, uint32_t rate, uint32_t& foundRate);
// Why the last OpenArchive could not open its file: the system's error code,
// or 0 if the file opened.
uint32_t ArchiveOpenError();
// Writes the first `frames` frames of the block at the archive's end;
// ARCHIVE_NEXT_FILE when they went whole into the next file of the sequence,
// the full one's writing ended (FullArchive tells which it was). What is
// written is on the disk and claimed by the header only once ClaimWritten
// has been called: a crash before that leaves a header that does not claim
// it. The file is never cut: after a write or flush that failed, writing
// starts again where the last good flush confirmed, so that the caller
// writes again all it wrote since. ARCHIVE_FULL at the seam with no next
// file to be had: tried again, it tries the next file again.
ArchiveResult WriteFrames(const StereoBlock& block, uint32_t frames);
// Whether `bytes` more fit in the file being written, under 4 GiB.
bool ArchiveHasRoomFor(uint32_t bytes);
// Flushes what was written since the last claim, then writes the header
// that claims it, which the next flush carries to the disk: one flush for
// any number of writes. ARCHIVE_WRITE_FAILED when the flush failed (nothing
// since the last good one is confirmed); ARCHIVE_HEADER_FAILED when the
// audio is confirmed but its header could not be written, and is to be
// written again.
ArchiveResult ClaimWritten();
// Why the last append failed: the system's error code.
uint32_t ArchiveWriteError();
uint32_t ArchivePosition();
// The path of the file being written, or of the last one.
const char* ArchivePath();
// The file the recording last went on from at the 4 GB seam, and its length.
const char* FullArchive(uint32_t& length);
// The header claims what a flush confirmed, and the file is closed.
// ARCHIVE_HEADER_FAILED when the header could not be written at the end:
// the audio is all on the disk, the header there may claim less of it.
ArchiveResult FinaliseArchive();
// After a failure: the handle is closed and the archive opened again by its
// path, and taken only if it is the very file as it was left, its header as
// last written or flushed, holding all the audio a flush confirmed; writing
// then starts again where that flush confirmed. A file that is not is left
// untouched (REOPEN_FOREIGN); `error` says why it could not be opened.
ReopenResult ReopenArchive(uint32_t& error);
// The recording goes on in the next file of the sequence in place of one
// that is not the archive as it was left (FullArchive tells which).
ArchiveResult GoOnInNextFile();
// The recording pauses (its device is gone): the last header goes to the disk.
void PauseArchive();
// The length of the file being written, or of the last one, and how much of
// it the header last flushed to the disk claims.
void ArchiveClaims(uint32_t& length, uint32_t& claimed);
// When the file being written was last written before it was opened, in the
// system's file time (100 ns units since 1601, UTC); false for a file
// started anew here.
bool ArchiveLastWritten(uint64_t& fileTime);
// Free bytes for the caller on the volume of the file at `path` (its folder);
// false if the folder cannot be asked.
bool ArchiveFreeSpace(const char* path, uint64_t& bytes);

// The system's own words for an error, in UTF-8, without the line break
// they end with; nothing for no error. Valid until the next call.
const char* SystemReason(uint32_t error);

// The path as Windows' file calls take it; false if it is longer than they allow.
bool WidePath(const char* path, wchar_t (&wide)[PATH_UNITS]);
// The length of the path's folder when that folder does not exist but can
// be made (its drive, share or root is there); 0 otherwise.
uint32_t MissingFolderLength(const char* path);
// Makes every missing folder on the way to the file at `path`, all levels of
// them; 0 when they all exist, or the system's error code for the first that
// could not be made.
uint32_t MakeArchiveFolder(const char* path);
