// The archive file being written, shared by the files that open it
// (archive_open.cpp), write it (archive_file.cpp), and find it again or go
// on in the next file of its sequence (archive_moves.cpp).
#pragma once

#include "archive.h"

#include <windows.h>

#include <cstdint>

// The open archive's header, as it is written to the file.
extern WavHeader gWavHeader;
// The archive file open for writing, or none.
extern HANDLE gArchiveFile;
// The file being written, or the last one.
extern char gArchivePath[PATH_SIZE];
// The full file the recording last went on from at the 4 GB seam.
extern char gSeamPath[PATH_SIZE];
// That file's length when it was left.
extern uint32_t gSeamLength;
// Where the next audio goes in the open file. The file is never cut: after
// a failure, writing starts again at the length the last good flush
// confirmed, over whatever the failed writes may have left.
extern uint32_t gArchiveLength;
// The length the last good flush confirmed, or the file's at its opening:
// audio the writer keeps until then, audio the file held before.
extern uint32_t gConfirmedLength;
// The header last written: the archive found again is taken for ours only
// with it, or with the one the last good flush carried.
extern WavHeader gWrittenHeader;
// The header the last good flush carried to the disk.
extern WavHeader gFlushedHeader;
// A failure may have lost the header last written: it is written again.
extern bool gHeaderInDoubt;
// A full file was left at the 4 GB seam with no next file to go on in yet.
extern bool gAwaitingNextFile;
// The recording went on in the next file at the seam, but its first write
// there failed: the move is told with the first write that goes through.
extern bool gMoveUntold;
// The volume the archive is on, to know it again.
extern DWORD gVolume;
// The archive's own number on that volume.
extern uint64_t gFileIndex;
// The system's reason why the last open failed.
extern uint32_t gOpenError;
// The system's reason why the last write or flush failed.
extern uint32_t gWriteError;
// The file length that the header last written claims.
extern uint32_t gWrittenClaim;
// The file length that the header last flushed to the disk claims.
extern uint32_t gFlushedClaim;

bool HasRoomFor(uint32_t length, uint32_t bytes);
bool MoveTo(uint32_t offset);
// Opens the one file at path, or nothing and says why.
ArchiveResult OpenFile(const char* path, uint32_t rate, uint32_t& foundRate);
void CloseFile();
bool Flush();
// Written after the audio it claims has been flushed.
bool WriteHeader(uint32_t length);
// After a failure: the audio since the last good flush, and the header, are
// written again.
void StartAgainFromConfirmed();
// The first file after gArchivePath in its sequence that is new, or an
// archive at the rate with room for a block, opened (ARCHIVE_NEXT_FILE); or
// ARCHIVE_FULL.
ArchiveResult OpenNextFile(uint32_t rate);
// The recording goes on in the next file of the sequence, leaving the file
// being written at `length`; where no next file can be had, it stays there.
ArchiveResult MoveToNextFile(uint32_t length);
