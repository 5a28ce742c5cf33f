// The timeline's text: the label file's name beside its archive, and its
// lines, made and read back. Portable: no platform header.
#pragma once

#include <cstddef>
#include <cstdint>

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
    // Told only by the marks of the wall clock.
    uint16_t millisecond = 0;
};

// What a mark of the clocks tells besides its time.
struct ClockFacts {
    int64_t stepMs;           // the PC's clock was set forward (or back) by this much
    int32_t oldOffsetMinutes; // the UTC offset before it changed
    bool measured;            // the device's clock is known: it runs `ppm` fast (slow below 0)
    int32_t ppm;
};

// What a label marks.
enum LabelKind {
    LABEL_START,            // a recording began: its rate and device
    LABEL_STOP,             // a recording ended
    LABEL_GAP,              // audio lost while the window was held up
    LABEL_STALL,            // the device delivered nothing for a while
    LABEL_LOST_DEVICE,      // the device was gone for a while; `device` if it came back renamed
    LABEL_GOES_ON,          // the end of a full file: the recording goes on in `name`
    LABEL_CONTINUED,        // the start of the next file: it came from `name`
    LABEL_SILENCE,          // where a silence began: nothing was heard from then
    LABEL_SOUND,            // where sound returned after a silence of `lostMs`
    LABEL_OUT_OF_REACH,     // the archive could not be written for `lostMs`, for `reason`
    LABEL_DISK_FULL,        // the disk had no room for `lostMs`
    LABEL_LABELS_LOST,      // `count` labels found no room waiting for the disk, before here
    LABEL_LABELS_UNWRITTEN, // `count` labels the label file could not take, before here
    LABEL_LABELS_GIVEN_UP,  // `count` labels given up with the audio that waited for the disk
    LABEL_NO_STOP,          // a recording found with no stop: it ended, last heard of `when`
    LABEL_UNCONFIRMED,      // `lostMs` of audio from here written, never claimed by a header
    LABEL_WALL_CLOCK,       // this very sample was captured at `when`, to the millisecond
    LABEL_CLOCK_STEP,       // the PC's clock was set by `clock.stepMs`: `when` is its new time
    LABEL_OFFSET_CHANGE,    // the UTC offset changed from `clock.oldOffsetMinutes` to `when`'s
    LABEL_DEVICE_CLOCK,     // the device's clock is off its rate by `clock.ppm`
};

struct LabelFacts {
    LabelKind kind;
    uint32_t frames; // where, counted from the start of the file's audio
    uint32_t rate;
    LocalTime when;  // the start, stop, seam, the moment the loss or silence began, sound returned
    uint32_t lostMs; // the audio lost; the silence's length, which is stored audio
    const char* device;           // start and continued; a lost device's new name
    const char* name;             // the other file of a seam; only its own name is told
    const char* reason = nullptr; // the system's words for an outage
    uint32_t count = 0;           // labels lost
    bool whenKnown = true;        // a recording found with no stop may not tell when it ended
    bool kept = false;            // an outage's audio waited on this PC's disk, and was joined
    ClockFacts clock = {};        // the marks of the clocks; the device's clock at the stop
};

// Text for the label file, each in a record of the caller's, returned by
// value: the window and the writer each make their own, at any time.
struct LocalTimeText {
    char text[64];
};
// One whole label line with its line end: a point label, start and end alike.
struct LabelLine {
    char text[1024];
};
LocalTimeText FormatLocalTime(const LocalTime& time, bool milliseconds = false);
LabelLine FormatLabel(const LabelFacts& facts);
// Text from a name, the system or another timeline, made fit for one label
// line of `size` bytes with its terminator: tabs and line ends would split
// it, so every control character becomes a space; a byte that starts no
// character becomes "?"; and it is cut at a character's start, never inside
// one, so that the timeline stays valid UTF-8.
void CopyLabelText(char* to, size_t size, const char* text, size_t length);
// A label line (`length` characters, without its line end) of another
// timeline, its text kept, moved to stand at `frames`, in `moved`; false if
// it is not a label line.
bool MoveLabel(const char* line, uint32_t length, uint32_t frames, uint32_t rate, LabelLine& moved);
// The start, in microseconds, of a label line of `length` characters (without
// its line end); false if it is not a label line.
bool ParseLabelStart(const char* line, uint32_t length, uint64_t& microseconds);
// Whether a label line of `length` characters (without its line end) marks
// where a recording ended: its stop, the end of a full file, or a recording
// found with no stop.
bool LabelEndsRecording(const char* line, uint32_t length);
// Whether `length` bytes that hold no line end are what a write of label
// lines cut off by a crash leaves: zeros, or the start of a label line with
// nothing but zeros after it.
bool IsCutOffLabel(const char* bytes, uint32_t length);
// Frames as microseconds, rounded to the nearest: a label's start times the
// rate, rounded, gives its frame back.
uint64_t FramesToMicroseconds(uint32_t frames, uint32_t rate);
