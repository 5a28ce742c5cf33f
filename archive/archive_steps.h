// The archive's own steps, shared by the files that write it
// (archive_file.cpp), open one file of it (archive_open.cpp), and go on in
// the next file of its sequence or find it again (archive_sequence.cpp),
// each calling only the ones before it. Portable: no platform header.
#pragma once

#include "archive_file.h"

#include <cstdint>

// Whether `bytes` more fit after `length`, under 4 GiB.
bool FitsInFile(uint32_t length, uint32_t bytes);
bool WriteAt(ArchiveFile& archive, uint32_t offset, const void* data, uint32_t size);
bool Flush(ArchiveFile& archive);
// Written after the audio it claims has been flushed, and flushed with the
// next block's audio or at the end: a header on the disk never claims audio
// that is not.
bool WriteHeader(ArchiveFile& archive, uint32_t length);
// A failed write or flush proves nothing of what was written since the last
// good flush, the header among it: all of it is written again.
void StartAgainFromConfirmed(ArchiveFile& archive);
void CloseArchiveFile(ArchiveFile& archive);
// Writes `bytes` of the block at the open file's end.
ArchiveResult AppendFrames(ArchiveFile& archive, const StereoBlock& block, uint32_t bytes);

// Opens the one file at `archive.path` into `archive`, or nothing and says
// why (`openError`).
ArchiveResult OpenArchiveFile(ArchiveFile& archive, uint32_t rate, uint32_t& foundRate);
