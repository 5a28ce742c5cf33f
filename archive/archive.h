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
constexpr int ARCHIVE_NO_ROOM = 8;       // the disk has no room for one block
constexpr int ARCHIVE_HEADER_FAILED = 9; // at Stop, the header could not be brought up to date

// The header record as it stands in the file that is open.
extern WavHeader gWavHeader;

void InitWavHeader();
// Sets every field that can change: channels, rate, byte rate and both sizes.
void StampWavHeader(uint32_t rate, uint32_t fileLength);
// ARCHIVE_OK, ARCHIVE_NOT_WAV or ARCHIVE_OTHER_RATE for the first 44 bytes of
// an existing file, when appending at rate.
int CheckWavHeader(const WavHeader& found, uint32_t rate);

// Where a file's own name starts in its path, after the last folder separator.
const char* FileNameOf(const char* path);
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

// The label file beside an archive: output.wav (any case of .wav) gets
// output.labels.txt; any other name gets .labels.txt added, so that
// output.raw becomes output.raw.labels.txt. False if it would not fit in
// `size` characters with its terminator.
bool LabelFileName(const char* archivePath, char* name, uint32_t size);

// The timeline is a label file of tab-separated lines, "start<TAB>end<TAB>text"
// with the start and end in seconds from the start of the file's audio (six
// decimals, a dot whatever the locale), as audio editors import label tracks.

// A moment on the local clock, and that clock's offset east of UTC.
struct LocalTime {
    uint16_t year;
    uint16_t month;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    int32_t offsetMinutes;
};

// What a label marks.
constexpr int LABEL_START = 0;       // a recording began: its rate and device
constexpr int LABEL_STOP = 1;        // a recording ended
constexpr int LABEL_GAP = 2;         // audio lost while the window was held up
constexpr int LABEL_STALL = 3;       // the device delivered nothing for a while
constexpr int LABEL_LOST_DEVICE = 4; // the device was gone for a while
constexpr int LABEL_GOES_ON = 5;     // the end of a full file: the recording goes on in `name`
constexpr int LABEL_CONTINUED = 6;   // the start of the next file: it came from `name`

struct LabelFacts {
    int kind;
    uint32_t frames; // where, counted from the start of the file's audio
    uint32_t rate;
    LocalTime when; // the start, stop, seam, or the moment the loss began
    uint32_t lostMs;
    const char* device; // start and continued
    const char* name;   // the other file of a seam; only its own name is told
};

// Text for the label file, each in one shared buffer, valid until the next call.
const char* FormatLocalTime(const LocalTime& time);
// One whole label line with its line end: a point label, start and end alike.
const char* FormatLabel(const LabelFacts& facts);
// The start, in microseconds, of a label line of `length` characters (without
// its line end); false if it is not a label line.
bool ParseLabelStart(const char* line, uint32_t length, uint64_t& microseconds);
// Frames as microseconds, rounded to the nearest: a label's start times the
// rate, rounded, gives its frame back.
uint64_t FramesToMicroseconds(uint32_t frames, uint32_t rate);

// An empty path opens nothing and is not an error: nothing is stored, and
// ArchivePosition gives 0. On ARCHIVE_OTHER_RATE, foundRate is the archive's.
// An archive with no room for another block is left for the next file of its
// sequence (ARCHIVE_NEXT_FILE); so is a full one when a block does not fit.
// Each block's audio is flushed to the disk before the header that claims it
// is written; that header reaches the disk with the next block's flush, or
// with the flush that ends the file's writing (Stop, Close, the 4 GB seam, a
// failure, PauseArchive). ARCHIVE_NO_ROOM, creating nothing, when the disk has
// no room for one block. A path longer than Windows allows is refused
// (ARCHIVE_PATH_TOO_LONG), never cut.
int OpenArchive(const char* path, uint32_t rate, uint32_t& foundRate);
// Why the last OpenArchive could not open its file: the system's error code,
// or 0 if the file opened.
uint32_t ArchiveOpenError();
int AppendBlock(const StereoBlock& block);
uint32_t ArchivePosition();
// The path of the file being written, or of the last one.
const char* ArchivePath();
// ARCHIVE_HEADER_FAILED when the header could not be written at the end:
// the audio is all on the disk, the header there may claim less of it.
int FinaliseArchive(uint32_t rate);
void CloseArchive();
// The recording pauses (its device is gone): the last header goes to the disk.
void PauseArchive();
// The length of the file being written, or of the last one, and how much of
// it the header last flushed to the disk claims.
void ArchiveClaims(uint32_t& length, uint32_t& claimed);
// Free bytes for the caller on the volume of the file at `path` (its folder);
// false if the folder cannot be asked.
bool ArchiveFreeSpace(const char* path, uint64_t& bytes);

// The timeline of the archive being written: its label file is opened by
// StartTimeline, after OpenArchive, and ended by FinaliseArchive and
// CloseArchive; the 4 GB seam carries it into the next file. It never stops a
// recording: a label file that cannot be written is given up until the next
// Start, and one that is not a label file is left untouched.
constexpr int TIMELINE_OFF = 0;     // no recording, or one that stores nothing
constexpr int TIMELINE_KEPT = 1;    // each label is on the disk as it happens
constexpr int TIMELINE_FAILED = 2;  // the label file cannot be written
constexpr int TIMELINE_FOREIGN = 3; // a file of the label file's name is something else

// Labels the start of a recording on `device` (UTF-8), at the archive's length.
void StartTimeline(const char* device);
// Labels `lostMs` of audio that never reached the archive (LABEL_GAP,
// LABEL_STALL, LABEL_LOST_DEVICE), at the archive's present length, where it
// would have been; the loss began at `beganAt`, a GetTickCount time.
void LabelLoss(int kind, uint32_t lostMs, uint32_t beganAt);
int TimelineState();

// The path as Windows' file calls take it; false if it is longer than they allow.
bool WidePath(const char* path, wchar_t (&wide)[PATH_UNITS]);
// The length of the path's folder when that folder does not exist but can
// be made (its drive, share or root is there); 0 otherwise.
uint32_t MissingFolderLength(const char* path);
// Makes every missing folder on the way to the file at `path`, all levels of
// them; 0 when they all exist, or the system's error code for the first that
// could not be made.
uint32_t MakeArchiveFolder(const char* path);
