#include "recording_steps.h"

#include <cstring>
#include <iterator>

bool Reached(uint32_t now, uint32_t at) {
    return static_cast<int32_t>(now - at) >= 0;
}

void Label(Decisions& decisions, LabelKind kind, uint32_t lostMs, uint32_t beganAt, bool afterStore,
           const char* backAs, uint32_t framesBack) {
    if (decisions.labelCount < static_cast<int>(std::size(decisions.labels))) {
        decisions.labels[decisions.labelCount++] = {kind,   lostMs,     beganAt,
                                                    backAs, afterStore, framesBack};
    }
}

void CountLoss(Recording& recording, uint32_t lostMs) {
    recording.facts.gaps++;
    recording.facts.lostMs += lostMs;
    // Labelled by the caller: a dry ring's gap measured and not yet
    // labelled stays to be labelled.
    recording.measuredGaps++;
    recording.labelledGaps++;
    recording.labelledMs += lostMs;
}

namespace {

bool DryPeriodOpen(const Recording& recording) {
    for (const bool open : recording.dryAfter) {
        if (open) {
            return true;
        }
    }
    return false;
}

uint32_t BlockMs(uint32_t rate) {
    return static_cast<uint32_t>(uint64_t{FRAMES_PER_BLOCK} * 1000 / rate);
}

// The ring ran dry after buffer n filled, until `end`: when a buffer went
// back to a device that had none, n being the one before it in the ring, or
// when Stop's reset found none filling. Running dry again before the first
// dry spell is measured is the same hold-up, not another gap.
void NoteDryRing(Recording& recording, int n, uint32_t end) {
    if (!DryPeriodOpen(recording)) {
        recording.facts.gaps++;
    }
    recording.dryAfter[n] = true;
    recording.dryEnd[n] = end;
}

// Buffer n filled at `filled`: a dry spell after it is over, and the hold-up
// measured once none of it is open.
void MeasureDry(Recording& recording, int n, uint32_t filled) {
    if (!recording.dryAfter[n]) {
        return;
    }
    const int32_t lost = static_cast<int32_t>(recording.dryEnd[n] - filled);
    recording.facts.lostMs += lost > 0 ? static_cast<uint32_t>(lost) : 0;
    recording.dryAfter[n] = false;
    recording.dryFrom = filled;
    recording.measuredGaps += DryPeriodOpen(recording) ? 0 : 1;
}

// A dry ring's loss, once measured, after the block that filled last before
// it, which the caller has just stored.
void LabelDry(Recording& recording, Decisions& decisions) {
    if (recording.measuredGaps != recording.labelledGaps) {
        Label(decisions, LABEL_GAP, recording.facts.lostMs - recording.labelledMs,
              recording.dryFrom, true);
        recording.labelledGaps = recording.measuredGaps;
        recording.labelledMs = recording.facts.lostMs;
    }
}

// A full buffer Stop's reset handed back, its message never handled: the
// device fills its buffers one after another, a block period each, as long
// as it has one, so this one filled a block period after the one before it,
// or after the requeue that ended a dry spell after that one. The platform
// keeps no time for a drained buffer; this is as near as the clock's own
// period. Once every buffer the device had has come back full, none was
// filling: the ring ran dry, unseen by any requeue, from the last fill until
// the reset.
void TakeDrainedBlock(Recording& recording, int n, uint32_t now, Decisions& decisions) {
    const uint32_t filled = recording.drainFrom + BlockMs(recording.rate);
    recording.drainFrom = filled;
    if (++recording.drainedFull == recording.atDevice && !Reached(filled, now)) {
        NoteDryRing(recording, n, now);
    }
    if (recording.dryAfter[n] && Reached(recording.dryEnd[n], filled)) {
        recording.drainFrom = recording.dryEnd[n];
    }
    MeasureDry(recording, n, filled);
    LabelDry(recording, decisions);
}

// The audio that found no room is one gap, however many blocks it took,
// labelled where it would have been once audio is stored again.
void EndOverflow(Recording& recording, Decisions& decisions, bool afterStore) {
    if (recording.overflowing) {
        CountLoss(recording, recording.overflowMs);
        Label(decisions, LABEL_GAP, recording.overflowMs, recording.overflowSince, afterStore);
        recording.overflowing = false;
    }
}

// Frames to store: while the writer's queue is full they are lost.
void Keep(Recording& recording, const RecordingEvent& event, uint32_t frames,
          Decisions& decisions) {
    decisions.storeFrames = frames;
    if (!event.queueFull) {
        EndOverflow(recording, decisions, false);
        return;
    }
    decisions.dropFrames = true;
    if (!recording.overflowing) {
        recording.overflowing = true;
        recording.overflowSince = event.drained ? event.now : event.postedAt;
        recording.overflowMs = 0;
    }
    recording.overflowMs += static_cast<uint32_t>(uint64_t{frames} * 1000 / recording.rate);
}

void TakeBuffer(Recording& recording, const RecordingEvent& event, Decisions& decisions) {
    const int n = event.tag - 1;
    const uint32_t frames = event.bytes / FRAME_BYTES;
    if (event.drained) {
        // Handed back by a reset: what it holds is stored, in order, and it
        // stays with the window.
        if (frames > 0) {
            Keep(recording, event, frames, decisions);
        }
        if (frames == FRAMES_PER_BLOCK && recording.phase == PHASE_RUNNING) {
            TakeDrainedBlock(recording, n, event.now, decisions);
        } else if (recording.phase == PHASE_LOST) {
            KeepLostDevicesAudio(recording, frames);
        }
        return;
    }
    if (recording.atDevice > 0) {
        recording.atDevice--;
    }
    MeasureDry(recording, n, event.postedAt);
    if (frames == 0) {
        // An empty buffer outside a reset: a driver whose device is gone may
        // hand every buffer back so. It is not given back, so that it cannot
        // come again at once; once the device has none left, it is lost.
        if (recording.atDevice == 0 && recording.deviceOpen) {
            if (recording.phase == PHASE_RUNNING) {
                MarkLost(recording, event.now, decisions);
            } else {
                recording.openedAt = 0;
                recording.nextTry = event.now + REOPEN_INTERVAL_MS;
            }
        }
        return;
    }
    Keep(recording, event, frames, decisions);
    if (recording.phase != PHASE_RUNNING && recording.openedAt == 0) {
        // A late block of the device that is being given up: kept, and the
        // audio ran until it filled; the device is closed with what it holds.
        recording.lostSince = event.postedAt;
        return;
    }
    decisions.requeue = true;
    if (recording.facts.stalled) {
        Label(decisions, LABEL_STALL, event.now - recording.handledAt, recording.handledAt, false);
        recording.facts.stalled = false;
    }
    if (recording.phase != PHASE_RUNNING) {
        EndLoss(recording, decisions);
    }
    recording.filledAt = event.postedAt;
    recording.handledAt = event.now;
    decisions.checkSpace = !recording.facts.monitoring;
    LabelDry(recording, decisions);
}

void Requeued(Recording& recording, const RecordingEvent& event, Decisions& decisions) {
    if (event.failed) {
        // Blocks the device filled before are still taken as their messages
        // come; the device is opened again on the next watch.
        MarkLost(recording, event.now, decisions);
        return;
    }
    recording.atDevice++;
    if (event.ringWasDry) {
        NoteDryRing(recording, (event.tag + RING_SIZE - 2) % RING_SIZE, event.now);
    }
}

} // namespace

void StartRecording(Recording& recording, uint32_t rate, bool monitoring, bool awaiting,
                    const char* device, const SilenceRule& silence, uint32_t now,
                    Decisions& decisions) {
    recording = {};
    recording.phase = awaiting ? PHASE_AWAITING : PHASE_RUNNING;
    recording.rate = rate;
    const uint32_t blockMs = BlockMs(rate);
    recording.stallMs = 3 * blockMs;
    recording.lossMs = RING_SIZE * blockMs + LOSS_MARGIN_MS;
    recording.filledAt = now;
    recording.handledAt = now;
    recording.storedAt = now;
    StartWallClock(recording.clock, rate);
    recording.heardFrom = LeastPeakHeard(silence.levelTenths);
    recording.silenceFrames = uint64_t{silence.seconds} * rate;
    recording.deviceOpen = !awaiting;
    recording.atDevice = awaiting ? 0 : RING_SIZE;
    strncpy(recording.device, device, sizeof recording.device - 1);
    recording.facts.monitoring = monitoring;
    if (awaiting) {
        // The first try was the start's own.
        recording.lostSince = now;
        recording.nextTry = now + REOPEN_INTERVAL_MS;
        recording.facts.awaitedDevice = recording.device;
    }
    decisions.checkSpace = !monitoring;
}

void FlowRecording(Recording& recording, const RecordingEvent& event, Decisions& decisions) {
    if (recording.phase == PHASE_IDLE) {
        // A close refused at the end is tried again on each watch until it
        // goes through: the device, and the system's microphone light, are
        // not held until the next recording.
        decisions.closeDevice = event.kind == EVENT_TICK && recording.deviceHeld;
        if (event.kind != EVENT_CLOSED) {
            return;
        }
    }
    switch (event.kind) {
    case EVENT_BUFFER:
        if (event.tag >= 1 && event.tag <= RING_SIZE) {
            TakeBuffer(recording, event, decisions);
        }
        break;
    case EVENT_REQUEUED:
        Requeued(recording, event, decisions);
        break;
    case EVENT_TICK:
        WatchDevice(recording, event.now, decisions);
        break;
    case EVENT_OPENED:
        DeviceOpened(recording, event);
        break;
    case EVENT_CLOSED:
        DeviceClosed(recording, event, decisions);
        break;
    case EVENT_DISK:
        JudgeDisk(recording, event, decisions);
        break;
    case EVENT_STORED:
        JudgeStored(recording, event, decisions);
        break;
    }
}

void BeginStop(Recording& recording, Decisions& decisions) {
    recording.openPending = false;
    recording.drainFrom = recording.filledAt;
    recording.drainedFull = 0;
    decisions.closeDevice = recording.deviceOpen || recording.deviceHeld;
}

void EndRecording(Recording& recording, uint32_t now, Decisions& decisions) {
    if (recording.phase == PHASE_LOST) {
        TakeInDryRing(recording);
    }
    // A dry spell whose block was not handed back full (a ring short of a
    // buffer) is taken to have begun a block period after the last fill
    // known; one a late block of a lost device measured is labelled here too.
    for (int n = 0; n < RING_SIZE; n++) {
        MeasureDry(recording, n, recording.drainFrom + BlockMs(recording.rate));
    }
    LabelDry(recording, decisions);
    EndOverflow(recording, decisions, true);
    if (recording.phase == PHASE_LOST) {
        const uint32_t lost = LostUntil(recording, now);
        CountLoss(recording, lost);
        Label(decisions, LABEL_LOST_DEVICE, lost, recording.lostSince, true);
    } else if (recording.facts.stalled) {
        Label(decisions, LABEL_STALL, now - recording.handledAt, recording.handledAt, true);
    }
    recording.phase = PHASE_IDLE;
    // Its losses stay in the caption until the next recording; nothing else
    // does. A silence under way ends with it: the stop's label closes it, and
    // the next recording judges its own audio.
    const uint32_t gaps = recording.facts.gaps;
    const uint32_t lostMs = recording.facts.lostMs;
    recording.facts = {};
    recording.facts.gaps = gaps;
    recording.facts.lostMs = lostMs;
}

bool DeviceStillHeld(const Recording& recording) {
    return recording.phase == PHASE_IDLE && recording.deviceHeld;
}
