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
    // The file being written, the last of the spill's parts (a WAV holds at
    // most 4 GiB), and its labels: the timeline's archive is that file.
    ArchiveFile file;
    Timeline timeline;
    // Which part that is, 1 for the first, and where its first audio stands
    // in the recording's stream of audio.
    uint32_t part;
    uint64_t partStream;
    // The part being joined: the one written, or an earlier one, whole and
    // opened here for reading, with its length (header included) and labels.
    uint32_t joinPart;
    FileHandle joinFile;
    uint32_t joinLength;
    LabelFile joinLabels;
    // Where the first audio of the part being joined stands in the stream.
    uint64_t stream;
    // Its length (header included) already in the archive, confirmed there
    // by a flush.
    uint32_t joined;
    // How far its label file has been read for the labels joined so far.
    uint32_t labelsRead;
    // A write or flush of the spill failed: nothing more goes to it, and
    // what it confirmed is still joined.
    bool failed;
    // The first part's path, which the others' follow, and the line naming
    // the archive that each part's labels begin with.
    char firstPath[PATH_SIZE];
    char owner[PATH_SIZE + 160];
};

// The platform's folder for audio waiting (UTF-8, no trailing backslash),
// made if it is not there; false if it cannot be had.
bool SpillFolder(char* folder, uint32_t size);
// The first WAV in the folder of audio waiting after the path `after` in
// the order of their paths' bytes ("" for the first); false when there is
// none after it.
bool NextWaitingSpill(const char* after, char* path, uint32_t size);
// The spill's path in `folder` for the archive at `archivePath`, the file
// `identity` on its volume: the archive's own name and a number from its
// whole path and identity, so that archives of one name in two folders, or
// a new file where an archive was, never share a spill. Its later parts
// follow it: radio-1A2B3C4D.wav, radio-1A2B3C4D-2.wav, ...
bool SpillPath(const char* folder, const char* archivePath, const FileIdentity& identity,
               char* path, uint32_t size);

// Starts a spill for `archive`, whose recording's stream of audio has
// reached `stream`, at the archive's rate, from `device`; false if there is
// no room for it on this PC's disk, or it cannot be made.
bool OpenSpill(Spill& spill, const ArchiveFile& archive, uint64_t stream, const char* device);
// Whether a block more may go to the spill: it is well and leaves the disk
// its free space.
bool SpillHasRoom(const Spill& spill);
// The part being written is full: its header claims all it holds, and the
// spill goes on in a new part. False, the spill failed, if none can be made.
bool MoveSpillOn(Spill& spill);
// What waits is spilled, as the archive's writing is: WriteFrames, then
// ClaimWritten on `spill.file`; a failure marks the spill failed.
ArchiveResult SpillFrames(Spill& spill, const StereoBlock& block, uint32_t frames);
ArchiveResult ClaimSpilled(Spill& spill);
// Bytes of audio in the spill confirmed by its flush and not yet joined.
uint64_t SpillWaiting(const Spill& spill);
enum SpillRead {
    SPILL_READ,        // `frames` of audio read
    SPILL_PART_JOINED, // nothing confirmed is left in the part being joined
    SPILL_READ_FAILED, // this PC's disk could not give it back
};
// Reads the next audio of the part being joined, at most a block, after
// `joined` plus `ahead` bytes.
SpillRead ReadSpill(const Spill& spill, uint32_t ahead, StereoBlock& block, uint32_t& frames);
// The next label of the spill's timeline whose audio is joined, its line
// without the line end and where it stands in the spill's audio (frames);
// false when there is none yet.
bool NextJoinedLabel(Spill& spill, char* line, uint32_t size, uint32_t& frames);
// The part being joined is all in the archive, confirmed, its labels with
// it, and a later part follows: joining goes on there. False, with nothing
// changed, while there is none or the part is not all joined.
bool JoinNextPart(Spill& spill);
// Every frame of the spill is in the archive, confirmed: its parts and their
// labels are removed, the first part first, so that what a crash leaves is
// never joined twice.
void RemoveSpill(Spill& spill);
// What a spill left on this PC's disk says of the archive it belongs to.
enum SpillFound {
    SPILL_NOTHING, // none waits for this archive
    SPILL_JOINS,   // it waits for this very file: opened, to be joined first
    SPILL_KEPT,    // it cannot be joined (another file had the archive's path, or a
                   // part cannot be read): kept as it is
};
// At Start, with the archive open: audio that a recording to it left on
// this PC's disk (Stop, Close or a crash during an outage) is taken up, to
// be joined before the new recording's, where the archive stood when the
// spill began. Its timeline, its last part's, is not yet opened.
SpillFound FindSpill(Spill& spill, ArchiveFile& archive);
// The path of the archive that the spill part at `spillPath` waits for, as
// the first line of its labels names it; false if it names none.
bool ReadSpillOwner(const char* spillPath, char* archivePath, uint32_t size);
// A join stopped midway: the spill's files are closed as they are, every
// part and label kept, to be found and joined again.
void LeaveSpill(Spill& spill);
// The outage that ended the recording, so far, told where the audio kept
// begins: in the first part's timeline, which is joined first.
void LabelSpillOutage(Spill& spill, bool full, uint32_t lastedMs, const char* reason);
// The recording ended with audio waiting, `agoMs` ago: the spill's header
// claims all it confirmed, its timeline tells the stop, and both are
// closed, a WAV that plays on its own.
void EndSpill(Spill& spill, uint32_t agoMs);
