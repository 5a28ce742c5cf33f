// The label file on the disk, under the timeline (timeline.h): opened beside
// its archive, an existing one taken only if it is a label file, lines
// appended and flushed. Portable: no platform header.
#pragma once

#include "file_calls.h"
#include "timeline_status.h"

#include <cstdint>

struct LabelFile {
    FileHandle file;
    // Its length: whole lines only.
    uint32_t length;
};

// What an existing label file's last whole line told when it was taken.
struct LabelsFound {
    bool lines;      // it held a whole line
    uint64_t lastAt; // where that line stands, in microseconds
    bool ended;      // that line ends a recording: its stop, or a full file's end
};

// Opens the label file beside the archive at `archivePath`, which is
// `archiveLength` bytes of audio at `rate`, its header included. An existing
// file is read only at its start and its end, so that a timeline of years
// opens as fast as a new one.
TimelineStatus OpenLabels(LabelFile& labels, const char* archivePath, uint32_t archiveLength,
                          uint32_t rate, LabelsFound& found);
// Writes one whole line at the file's end and flushes it; false, with the
// file cut back to its whole lines, if it could not be.
bool AppendLabel(LabelFile& labels, const char* line);
// A join of audio kept on this PC cut short by a crash, that audio joined
// again from `us` on: its labels are the file's last lines, at or past
// `us`. The file is cut back before the first of them past `us`, to be
// joined again; `at` is where the lines left standing at `us` begin. False
// if it could not be read or cut.
bool CutLabelsPast(LabelFile& labels, uint64_t us, uint32_t& at);
// Whether `line`, with its line end, is one of the lines between the
// offsets `from` and `to`.
bool HoldsLabel(const LabelFile& labels, uint32_t from, uint32_t to, const char* line);
void CloseLabels(LabelFile& labels);
// The file cut back to `length`, a line's end it had, and flushed: labels
// written since then are taken back. False if it could not be.
bool CutLabelsBack(LabelFile& labels, uint32_t length);
