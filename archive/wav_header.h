// The WAV archive's 44-byte header record, the results of the archive's
// operations, and the paths and names of its files. Portable: no platform
// header.
#pragma once

#include "signal/signal.h"

#include <cstdint>

// Written to the file byte for byte; all integers little-endian, which the
// signal header already requires of the host.
struct WavHeader {
    char riffTag[4];
    uint32_t riffSize;
    char waveTag[4];
    char formatTag[4];
    uint32_t formatSize;
    uint16_t formatCode;
    uint16_t channels;
    uint32_t sampleRate;
    uint32_t byteRate;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    char dataTag[4];
    uint32_t dataSize;
};
static_assert(sizeof(WavHeader) == 44);

constexpr uint32_t WAV_HEADER_SIZE = sizeof(WavHeader);

// Paths are UTF-8 in the program. Windows' file calls take at most
// PATH_UNITS - 1 UTF-16 units (MAX_PATH with its terminator); no unit takes
// more than three bytes of UTF-8 (a surrogate pair, two units, takes four), so
// PATH_SIZE bytes hold every path Windows takes.
constexpr uint32_t PATH_UNITS = 260;
constexpr uint32_t PATH_SIZE = (PATH_UNITS - 1) * 3 + 1;

// Results of the archive operations: the two that went ahead, then the failures.
enum ArchiveResult {
    ARCHIVE_OK,
    ARCHIVE_NEXT_FILE,     // done, in the next file of the sequence (ArchivePath)
    ARCHIVE_CANNOT_OPEN,   // missing folder, held open elsewhere, bad name
    ARCHIVE_NOT_WAV,       // not empty and not an archive of this kind
    ARCHIVE_OTHER_RATE,    // an archive recorded at another sample rate
    ARCHIVE_WRITE_FAILED,  // audio could not be written in full (ArchiveWriteError says why)
    ARCHIVE_FULL,          // 4 GiB reached, and no next file could be opened
    ARCHIVE_PATH_TOO_LONG, // longer than Windows allows (PathFits)
    ARCHIVE_NO_ROOM,       // the disk has no room for one block
    ARCHIVE_HEADER_FAILED, // at Stop, the header could not be brought up to date
};

// This program's header for an empty archive at `rate`.
void InitWavHeader(WavHeader& header, uint32_t rate);
// Sets every field that can change: channels, rate, byte rate and both sizes.
void StampWavHeader(WavHeader& header, uint32_t rate, uint32_t fileLength);
// ARCHIVE_OK, ARCHIVE_NOT_WAV or ARCHIVE_OTHER_RATE for the first 44 bytes of
// an existing file, when appending at rate.
ArchiveResult CheckWavHeader(const WavHeader& found, uint32_t rate);

// Where a file's own name starts in its path, after the last folder separator.
const char* FileNameOf(const char* path);
// Whether `extension` is ".wav" in any case: the archive's own extension,
// which its label file and its spill drop.
bool IsWavExtension(const char* extension);
// The UTF-16 units that Windows counts in a UTF-8 text.
uint32_t Utf16Length(const char* text);
// True when Windows' file calls take the path whole.
bool PathFits(const char* path);
// The folders that hold the file at `path`, outermost first: the length of
// the first folder that ends after `from` bytes of the path, or 0 after the
// last. A drive, a share or the root is never one of them.
uint32_t NextFolderLevel(const char* path, uint32_t from);

// The file after `path` in its sequence: output.wav, output-2.wav, output-3.wav,
// ...; a name without an extension gets -2, -3 at its end. False if the name
// would not fit in `size` characters with its terminator.
bool NextArchiveName(const char* path, char* next, uint32_t size);
