// The label file on the disk, shared by the timeline (timeline.cpp) and the
// file's own operations (label_file.cpp): opened beside its archive, an
// existing one taken only if it is a label file, lines appended and flushed.
#pragma once

#include "timeline.h"

#include <cstdint>

// What an existing label file's last whole line told when it was taken.
struct LabelsFound {
    bool lines;      // it held a whole line
    uint64_t lastAt; // where that line stands, in microseconds
    bool ended;      // that line ends a recording: its stop, or a full file's end
};

// Opens the label file beside the archive at `archivePath`, which is
// `archiveLength` bytes of audio at `rate`, its header included.
TimelineStatus OpenLabels(const char* archivePath, uint32_t archiveLength, uint32_t rate,
                          LabelsFound& found);
// Writes one whole line at the file's end and flushes it; false, with the
// file cut back to its whole lines, if it could not be.
bool AppendLabel(const char* line);
void CloseLabels();
