// The spill's own steps, shared by the files that write it (spill.cpp) and
// read it back (spill_join.cpp). Portable: no platform header.
#pragma once

#include "spill.h"

#include <cinttypes>

// The first line of a spill's label file, which names its archive: the
// file it is (its volume and index) and its length when the spill began,
// then its path; written, and read back.
constexpr char OWNER_LINE[] = "0.000000\t0.000000\tKept on this PC (file %08" PRIX32 "-%016" PRIX64
                              ", from byte %" PRIu32 ") the archive %s\n";
// What the line reads back: it starts so, then the file and the byte.
constexpr char OWNER_START[] = "0.000000\t0.000000\tKept on this PC (file ";
constexpr char OWNER_FROM[] = ", from byte ";

// The path of the spill's part `part`: the first part's, or its stem with
// the part's number.
bool PartPath(const Spill& spill, uint32_t part, char* path, uint32_t size);
// The spill's part `part`, whole, opened for reading, and its length
// (header included) in whole frames.
bool OpenPart(const Spill& spill, uint32_t part, FileHandle& file, uint32_t& length);
// The part to be joined next opened for reading, its labels with it.
bool OpenJoinPart(Spill& spill);
void CloseJoinPart(Spill& spill);
// The file a spill's first line names, and the archive's length when the
// spill began; false if the line is not one we write, or a number in it is
// out of its range.
bool ReadOwner(const char* line, uint32_t& volume, uint64_t& index, uint32_t& from);
// Whether the archive's audio from `from` up to what its header claims is
// the spill's, `audio` bytes in all, starting with its first part `file`
// (`length` bytes, header included): what a crash in the middle of joining
// it leaves, joined again from `from`. Anything else there was confirmed in
// the archive by another recording, and is never written over.
bool ArchiveHoldsSpill(const ArchiveFile& archive, uint32_t from, uint64_t audio, FileHandle file,
                       uint32_t length);
