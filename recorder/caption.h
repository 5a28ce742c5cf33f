// The window's caption: what it tells of a recording, and its text.
// Portable: no platform header.
#pragma once

#include <cstdint>

// What the window's caption tells, the most urgent first: the input device
// awaited or lost, audio not arriving; then, together, a recording that
// stores nothing, a silence under way, the audio lost so far, the disk
// filling up and a timeline that is not kept.
struct CaptionFacts {
    bool stalled; // no block for three block periods: for stalledSeconds
    uint32_t stalledSeconds;
    bool monitoring; // recording with no file
    uint32_t gaps;
    uint32_t lostMs;
    bool diskLow; // less than an hour of recording fits on the disk: diskMinutes
    uint32_t diskMinutes;
    bool timelineFailed;  // the label file cannot be written
    bool timelineForeign; // another file has the label file's name
    bool inputLost;       // the device is lost and being opened again: for inputLostSeconds
    uint32_t inputLostSeconds;
    // The device a recording started without waits for, or null.
    const char* awaitedDevice;
    bool silent; // nothing heard for the time the silence alarm is set to: for silentSeconds
    uint32_t silentSeconds;
    bool diskSlow; // more than a few seconds of audio wait for the disk: waitingSeconds
    uint32_t waitingSeconds;
    bool saving; // the recording has stopped, and savingSeconds of audio are being written
    uint32_t savingSeconds;
    // The archive cannot be written, out of reach or full (`archiveFull`),
    // for outageSeconds: waitingSeconds of audio wait for it.
    bool archiveOut = false;
    bool archiveFull = false;
    uint32_t outageSeconds = 0;
    // Audio kept on this PC's disk for the archive, not yet joined to it;
    // once the recording has ended, the file it waits in.
    uint64_t keptBytes = 0;
    const char* keptPath = nullptr;
};

// The caption's text, in one buffer, valid until the next call.
const char* FormatCaption(const CaptionFacts& facts);
