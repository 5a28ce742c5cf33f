// Audio that waits on this PC's disk for an archive out of reach or full:
// a WAV of the archive's rate and format, written as the archive is (audio,
// flush, then the header that claims it), with a label file beside it whose
// first line tells which archive it belongs to and the labels of its audio
// after it. Once the archive is back its audio is joined to the archive's
// end, in order, and its labels to the archive's timeline; a spill whose
// archive never returns plays on its own. Portable: no platform header.
#pragma once

#include "archive_file.h"
#include "timeline.h"

#include <cstdint>

// The free space a spill leaves on this PC's disk: past it, what overflows
// the writer's queue is lost, counted, as without a spill.
constexpr uint64_t SPILL_KEEPS_FREE = uint64_t{1} << 30;

struct Spill {
    bool open;
    // The WAV and its labels (the timeline's archive is the spill file).
    ArchiveFile file;
    Timeline timeline;
    // Where its first audio stands in the recording's stream of audio.
    uint64_t stream;
    // Its length (header included) already in the archive, confirmed there
    // by a flush.
    uint32_t joined;
    // How far its label file has been read for the labels joined so far.
    uint32_t labelsRead;
    // A write or flush of the spill failed: nothing more goes to it, and
    // what it confirmed is still joined.
    bool failed;
};

// The platform's folder for audio waiting (UTF-8, no trailing backslash),
// made if it is not there; false if it cannot be had.
bool SpillFolder(char* folder, uint32_t size);
// The spill's path in `folder` for the archive at `archivePath`: the
// archive's own name and a number from its whole path, so that archives of
// one name in two folders never share a spill.
bool SpillPath(const char* folder, const char* archivePath, char* path, uint32_t size);

// Starts a spill for `archive`, whose recording's stream of audio has
// reached `stream`, at the archive's rate, from `device`; false if there is
// no room for it on this PC's disk, or it cannot be made.
bool OpenSpill(Spill& spill, const ArchiveFile& archive, uint64_t stream, const char* device);
// Whether a block more may go to the spill: it is well and leaves the disk
// its free space.
bool SpillHasRoom(const Spill& spill);
// What waits is spilled, as the archive's writing is: WriteFrames, then
// ClaimWritten on `spill.file`; a failure marks the spill failed.
ArchiveResult SpillFrames(Spill& spill, const StereoBlock& block, uint32_t frames);
ArchiveResult ClaimSpilled(Spill& spill);
// Bytes of audio in the spill confirmed by its flush and not yet joined.
uint32_t SpillWaiting(const Spill& spill);
// Reads the next audio to join, at most a block, after `joined` plus
// `ahead` bytes; its frames, 0 if nothing confirmed is left or it could not
// be read.
uint32_t ReadSpill(const Spill& spill, uint32_t ahead, StereoBlock& block);
// The next label of the spill's timeline whose audio is joined, its line
// without the line end and where it stands in the spill's audio (frames);
// false when there is none yet.
bool NextJoinedLabel(Spill& spill, char* line, uint32_t size, uint32_t& frames);
// Every frame of the spill is in the archive, confirmed: the spill and its
// labels are removed.
void RemoveSpill(Spill& spill);
// What a spill left on this PC's disk says of the archive it belongs to.
enum SpillFound {
    SPILL_NOTHING,       // none waits for this archive
    SPILL_JOINS,         // it waits for this very file: opened, to be joined first
    SPILL_OTHER_ARCHIVE, // it belongs to another file that had the archive's path: kept
};
// At Start, with the archive open: audio that a recording to it left on
// this PC's disk (Stop, Close or a crash during an outage) is taken up, to
// be joined before the new recording's, where the archive stood when the
// spill began. Its timeline is not yet opened.
SpillFound FindSpill(Spill& spill, ArchiveFile& archive);
// The recording ended with audio waiting, `agoMs` ago: the spill's header
// claims all it confirmed, its timeline tells the stop, and both are
// closed, a WAV that plays on its own.
void EndSpill(Spill& spill, uint32_t agoMs);
