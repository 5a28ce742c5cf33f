// A disk in memory under the archive's file calls (archive/file_calls.h),
// for the tests: it notes each call, keeps what was written apart from what
// a flush confirmed, and fails calls as real disks and shares do.
#pragma once

#include "archive/file_calls.h"

#include <cstdint>
#include <string>
#include <vector>

struct MemoryFile {
    std::string path;
    bool folder;
    std::vector<unsigned char> written;   // what reads see
    std::vector<unsigned char> confirmed; // what a crash would leave: the last good flush's
    uint64_t index;                       // its identity on the disk
    // Zeros after the header that are not kept, so that a file of 4 GB
    // costs nothing: the bytes kept after them stand this much further on.
    uint64_t hole;
};

enum DiskCall { CALL_OPEN, CALL_READ, CALL_WRITE, CALL_FLUSH, CALL_CUT };

// The folder on this PC's own disk, where audio waits for the archive: it
// stays when the disk is lost, and has room of its own.
constexpr char LOCAL_FOLDER[] = "local";

// An empty disk, all faults cleared, nothing noted; a clock of its own.
void ResetMemoryDisk();
// The call of that kind after `after` more fails with `error` (FILE_FULL or
// FILE_FAILED); a write that `lands` is made all the same.
void FailNextCall(DiskCall call, FileOutcome outcome, uint32_t error, bool lands = false,
                  uint32_t after = 0);
// The disk goes away: every handle open now is dead until closed, and
// nothing can be opened or found until it returns.
void LoseDisk();
void ReturnDisk();
// Writes fail for want of room once the disk holds this many more bytes.
void LimitRoom(uint64_t bytes);
void LimitLocalRoom(uint64_t bytes);
// Another file, or a folder, put in place of the one at `path`.
void PutOtherFile(const std::string& path, const std::vector<unsigned char>& bytes);
void PutFolder(const std::string& path);
// An archive of `length` bytes with `header`, its audio all zeros.
void PutLongArchive(const std::string& path, const void* header, uint64_t length);
// Another program holds the file at `path` open: opening it is refused.
void HoldFile(const std::string& path, bool held);
// The calls made since the last look, joined by ", ".
std::string TakeCalls();
const MemoryFile* FileAt(const std::string& path);
// Every file whose confirmed header claims more than its confirmed bytes
// hold, the broken promise a crash would show; empty when there is none.
std::string ClaimsBeyondConfirmed();
