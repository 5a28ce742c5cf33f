// What the window says when the archive refuses, fails or ends a recording.
// Portable: no platform header.
#pragma once

#include "archive/wav_header.h"

#include <cstdint>

struct ArchiveReport {
    ArchiveResult result;
    const char* path;   // the file's, or the name as typed when it is too long
    uint32_t rate;      // the rate recorded at
    uint32_t foundRate; // an existing archive's other rate
    // The file's length and what the header on the disk claims of it.
    uint32_t length;
    uint32_t claimed;
    bool diskFull;      // a write failed for want of room
    const char* reason; // the system's words for what failed
    // Recorded audio that was waiting for the disk when a write failed.
    uint32_t unwrittenMs;
};

// The message for a result other than ARCHIVE_OK and ARCHIVE_NEXT_FILE,
// valid until the next call.
const char* FormatArchiveReport(const ArchiveReport& report);
