// The WAV archive file: its 44-byte header record and the operations that
// append conditioned blocks to it.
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

// Results of the archive operations.
constexpr int ARCHIVE_OK = 0;
constexpr int ARCHIVE_CANNOT_OPEN = 1;   // missing folder, held open elsewhere, bad name
constexpr int ARCHIVE_NOT_WAV = 2;       // not empty and not an archive of this kind
constexpr int ARCHIVE_OTHER_RATE = 3;    // an archive recorded at another sample rate
constexpr int ARCHIVE_WRITE_FAILED = 4;  // a block could not be written in full
constexpr int ARCHIVE_FULL = 5;          // 4 GiB reached, and no next file could be opened
constexpr int ARCHIVE_NEXT_FILE = 6;     // done, in the next file of the sequence (ArchivePath)
constexpr int ARCHIVE_PATH_TOO_LONG = 7; // longer than Windows allows (PathFits)

// The header record as it stands in the file that is open.
extern WavHeader gWavHeader;

void InitWavHeader();
// Sets every field that can change: channels, rate, byte rate and both sizes.
void StampWavHeader(uint32_t rate, uint32_t fileLength);
// ARCHIVE_OK, ARCHIVE_NOT_WAV or ARCHIVE_OTHER_RATE for the first 44 bytes of
// an existing file, when appending at rate.
int CheckWavHeader(const WavHeader& found, uint32_t rate);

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

// An empty path opens nothing and is not an error: nothing is stored, and
// ArchivePosition gives 0. On ARCHIVE_OTHER_RATE, foundRate is the archive's.
// An archive with no room for another block is left for the next file of its
// sequence (ARCHIVE_NEXT_FILE); so is a full one when a block does not fit.
// Every block and the header that claims it are flushed to the disk in turn.
// A path longer than Windows allows is refused (ARCHIVE_PATH_TOO_LONG), never cut.
int OpenArchive(const char* path, uint32_t rate, uint32_t& foundRate);
// Why the last OpenArchive could not open its file: the system's error code,
// or 0 if the file opened.
uint32_t ArchiveOpenError();
int AppendBlock(const StereoBlock& block);
uint32_t ArchivePosition();
// The path of the file being written, or of the last one.
const char* ArchivePath();
int FinaliseArchive(uint32_t rate);
void CloseArchive();

// The path as Windows' file calls take it; false if it is longer than they allow.
bool WidePath(const char* path, wchar_t (&wide)[PATH_UNITS]);
// The length of the path's folder when that folder does not exist but can
// be made (its drive, share or root is there); 0 otherwise.
uint32_t MissingFolderLength(const char* path);
// Makes every missing folder on the way to the file at `path`, all levels of
// them; 0 when they all exist, or the system's error code for the first that
// could not be made.
uint32_t MakeArchiveFolder(const char* path);
