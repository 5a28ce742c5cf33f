// The recording's one owner: every decision about what the device, the
// clock and the commands bring while recording (store, gaps, stalls, a lost
// device taken up again, the disk, silence, the caption) is made here, from events,
// in one record. The window's handlers turn platform calls into events and
// carry out the decisions. Portable: no platform header.
#pragma once

#include "archive/label_text.h"
#include "caption.h"
#include "capture/capture_ring.h"
#include "capture/device_names.h"
#include "signal/signal.h"
#include "wall_clock.h"

#include <cstdint>

// How often a lost or awaited device is tried again.
constexpr uint32_t REOPEN_INTERVAL_MS = 2000;
// A silent device is lost once the whole ring is overdue, and this much
// more: a device that is merely slow, or a busy system, gives back at least
// one of the ring's queued buffers in that time.
constexpr uint32_t LOSS_MARGIN_MS = 3000;
// Warned of in the caption below an hour of recording; flashed below ten
// minutes.
constexpr uint32_t DISK_LOW_MINUTES = 60;
constexpr uint32_t DISK_FLASH_MINUTES = 10;
// More audio than this waiting for the disk is told in the caption.
constexpr uint32_t DISK_SLOW_MS = 5000;

enum RecordingPhase {
    PHASE_IDLE,
    PHASE_RUNNING,  // the device delivers, or is expected to
    PHASE_LOST,     // audio stopped: the device is closed and opened again until it delivers
    PHASE_AWAITING, // a recording that began without its device waits for it
};

enum EventKind {
    EVENT_BUFFER,   // a buffer came back (tag, bytes, postedAt); `drained` by a reset
    EVENT_REQUEUED, // the buffer went back to the device, or was refused (`failed`)
    EVENT_TICK,     // the watch timer
    EVENT_OPENED,   // an open's result (`open`); `renamedTo` if found under another name
    EVENT_CLOSED,   // a close's result (`close`)
    EVENT_DISK,     // the writer's news of the archive's disk (`disk`)
    EVENT_STORED,   // `frames` were stored (or `dropped`), with each channel's peak in them
};

// What the writer last told of the archive's disk.
struct DiskNews {
    bool known; // its free bytes could be asked
    uint64_t freeBytes;
    uint32_t waitingMs; // the audio waiting for it
    // It fails the writer, for want of room (`full`) or out of reach, for
    // `outageMs` so far; the writer keeps what waits and tries again.
    bool out;
    bool full;
    uint32_t outageMs;
    // Audio kept on this PC's disk for it, not yet joined to it.
    uint64_t keptBytes;
};

struct RecordingEvent {
    EventKind kind;
    uint32_t now; // GetTickCount's clock, as every time here
    int tag;
    uint32_t bytes;
    uint32_t postedAt; // when the buffer's message was posted: when it filled
    bool drained;
    bool failed;
    bool ringWasDry; // no other buffer was at the device when this one went back
    bool queueFull;  // the writer's queue has no room for the buffer's audio
    OpenResult open;
    CloseResult close;
    const char* renamedTo;
    DiskNews disk;
    uint32_t frames;
    bool dropped; // the frames found no room waiting for the disk: they are lost
    int32_t leftPeak;
    int32_t rightPeak;
};

// When the input hears nothing: both channels' peaks below the level, in
// tenths of a dBFS, for `seconds` of audio; 0 seconds turns the alarm off.
struct SilenceRule {
    int32_t levelTenths;
    uint32_t seconds;
};

// A label the timeline is to get, at the archive's present length, or
// `framesBack` frames before it.
struct LabelOrder {
    LabelKind kind;
    uint32_t lostMs;
    uint32_t beganAt;   // when the loss began
    const char* backAs; // a device lost that came back under this name, or null
    // A dry ring's gap lies after the block that last filled before it; a
    // stall or a lost device before the block that ends it.
    bool afterStore;
    // A silence is labelled where it began, or where sound returned, once
    // the audio since is stored.
    uint32_t framesBack;
};

// The labels one set of decisions holds: a room for each kind of label a
// flow decides, each at most once, since labelling ends what it labels: an
// overflow's gap, a stall or a lost device (a device lost is no longer
// stalled), a dry ring's gap, and a silence or the sound after it. A
// block's decisions, its requeue's joined to them, take the first three at
// once; Stop's the same three. Label keeps no label past them, so a kind
// added must add its room.
constexpr int MOST_DECIDED_LABELS = 4;

// What the handlers are to do. FlowRecording adds to them, so that what a
// buffer's requeue brings joins what the buffer brought; the handlers carry
// them out in this order.
struct Decisions {
    uint32_t storeFrames; // condition and store this many whole frames of the buffer
    bool dropFrames;      // no room for them: conditioned and shown, but not stored
    bool requeue;         // give the buffer back to the device
    bool flash;           // flash the window once
    bool pauseArchive;    // the recording pauses: the last header to the disk
    bool closeDevice;     // reset it, store what it hands back (as drained buffers), close it
    bool openDevice;      // open the recording's device again
    bool checkSpace;      // ask the archive disk's free space
    int labelCount;
    LabelOrder labels[MOST_DECIDED_LABELS];
};

struct Recording {
    RecordingPhase phase;
    uint32_t rate;
    uint32_t stallMs; // three block periods: a late block is not yet a stall
    uint32_t lossMs;
    // When the last block with audio was posted (filled), and handled.
    uint32_t filledAt;
    uint32_t handledAt;
    // Buffers at the device as far as the window knows.
    int atDevice;
    bool deviceOpen;
    // A close was refused: the handle is kept and closed again, after the
    // recording too.
    bool deviceHeld;
    // The ring ran dry after buffer n was filled, until dryEnd[n]; how long
    // is known once n's message, and with it the time n was filled, is
    // handled, or n is handed back full at Stop.
    bool dryAfter[RING_SIZE];
    uint32_t dryEnd[RING_SIZE];
    // When the dry spell last measured began: its label's time.
    uint32_t dryFrom;
    // Stop's reset: when the device began the buffer after the last one
    // handed back full (or the last handled), and how many came back full.
    uint32_t drainFrom;
    int drainedFull;
    // From a loss (or an awaited start) until the first block of the device
    // opened again: the audio stopped at lostSince; openedAt is when the
    // device opened again, which ends the audio lost.
    uint32_t lostSince;
    uint32_t openedAt;
    uint32_t nextTry;
    bool openPending; // an open follows the close under way
    // The device the recording is for, and the name a lost one came back under.
    char device[DEVICE_NAME_SIZE];
    char backAs[DEVICE_NAME_SIZE];
    // The gaps already labelled.
    uint32_t labelledGaps;
    uint32_t labelledMs;
    bool diskFlashed;
    bool outageFlashed;
    // Audio that found no room waiting for the disk: from when, and how much.
    bool overflowing;
    uint32_t overflowSince;
    uint32_t overflowMs;
    // Gaps, lost time and the notes of the caption; gaps stay after Stop.
    CaptionFacts facts;
    // Gaps whose loss is known: a dry ring's only once it is over.
    uint32_t measuredGaps;
    // The silence alarm: the least peak heard, and the frames of quiet audio
    // that raise it (0: never).
    int32_t heardFrom;
    uint64_t silenceFrames;
    // The quiet audio since the last block heard, and when it began.
    uint64_t quietFrames;
    uint32_t quietSince;
    // When the last block was stored; the start, before the first.
    uint32_t storedAt;
    // When each sample was captured, for the marks of the clocks.
    WallClock clock;
};

// How a recording begins: with its device running, or waiting for it.
void StartRecording(Recording& recording, uint32_t rate, bool monitoring, bool awaiting,
                    const char* device, const SilenceRule& silence, uint32_t now,
                    Decisions& decisions);
void FlowRecording(Recording& recording, const RecordingEvent& event, Decisions& decisions);
// Stop, Close and log-off alike: first the device is closed and what it
// hands back stored (BeginStop), then the losses under way are counted and
// labelled (EndRecording), then the archive is finalised.
void BeginStop(Recording& recording, Decisions& decisions);
void EndRecording(Recording& recording, uint32_t now, Decisions& decisions);
// After the recording, a device whose close was refused: each watch tick
// closes it again, so the window keeps its watch timer running meanwhile.
bool DeviceStillHeld(const Recording& recording);
