// What the platform does for the archive's files: the few plain calls the
// archive, its sequence and its timeline are made of. The program defines
// them over Windows' file calls (win32/file_calls.cpp); the tests define
// them over a disk in memory. Portable: no platform header.
#pragma once

#include <cstdint>

// A file the platform has open, or NO_FILE.
using FileHandle = uintptr_t;
constexpr FileHandle NO_FILE = 0;

enum FileOutcome {
    FILE_DONE,
    FILE_FULL,   // no room for it (a short write, a full disk, a quota reached)
    FILE_FAILED, // the system's reason in `error`
};

struct FileResult {
    FileOutcome outcome;
    uint32_t error; // the system's error code; 0 when done
};

// What a file is opened for: the archive is kept from everyone else and
// written through; the label file may be read by others while it grows.
enum FileUse {
    USE_ARCHIVE,
    USE_LABELS,
};

enum FileOpening {
    OPENING_ANY,      // an existing file, or a new one made
    OPENING_EXISTING, // only a file that is there
};

// Which file a handle is on its volume: the same file, found again by its
// path, has the same identity; another file put in its place has not.
struct FileIdentity {
    uint32_t volume;
    uint64_t index;
};

enum PathKind {
    PATH_NOTHING, // nothing there, or it cannot be asked
    PATH_FILE,
    PATH_FOLDER,
};

// Opens the file at `path` (UTF-8) for reading and writing; `made` when it
// was not there before. FILE_FAILED with the system's reason otherwise.
FileResult OpenFileAt(const char* path, FileUse use, FileOpening opening, FileHandle& file,
                      bool& made);
// Reads exactly `size` bytes at `offset`; FILE_FAILED if fewer are there.
FileResult ReadFileAt(FileHandle file, uint64_t offset, void* data, uint32_t size);
// Writes `size` bytes at `offset`; a write cut short is FILE_FULL. What a
// write put in the file is on the disk only once a flush confirms it.
FileResult WriteFileAt(FileHandle file, uint64_t offset, const void* data, uint32_t size);
FileResult FlushFileAt(FileHandle file);
// The file ends at `length`.
FileResult CutFileAt(FileHandle file, uint64_t length);
void CloseFileAt(FileHandle file);
bool ReadFileSize(FileHandle file, uint64_t& size);
bool ReadFileIdentity(FileHandle file, FileIdentity& identity);
// When the file was last written, in the system's file time (100 ns units
// since 1601, UTC).
bool ReadLastWritten(FileHandle file, uint64_t& fileTime);
void DeleteFileAtPath(const char* path);
PathKind LookAtPath(const char* path);
// Free bytes for the caller on the volume of the file at `path` (its
// folder); false if the folder cannot be asked.
bool ArchiveFreeSpace(const char* path, uint64_t& bytes);
// The system's own words for an error, in UTF-8, without the line break
// they end with; nothing for no error. In a record of the caller's: the
// window and the writer each ask for their own.
struct ReasonText {
    char text[3 * 1024];
};
ReasonText SystemReason(uint32_t error);
