// How the timeline of the recording under way stands, as the writer tells
// the window. Portable: no platform header.
#pragma once

enum TimelineStatus {
    TIMELINE_OFF,     // no recording, or one that stores nothing
    TIMELINE_KEPT,    // each label is on the disk as it happens
    TIMELINE_FAILED,  // the label file cannot be written
    TIMELINE_FOREIGN, // a file of the label file's name is something else
};
