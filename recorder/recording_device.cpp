// A device that stops delivering, while recording: lost, closed and opened
// again by its name until it delivers, and the audio lost meanwhile.
#include "recording_steps.h"

#include <cstring>

// Audio stopped when the last block filled: the device is closed and opened
// again, by its name, until it delivers. The stall it began as is part of
// the loss.
void MarkLost(Recording& recording, uint32_t now, Decisions& decisions) {
    if (recording.phase != PHASE_RUNNING) {
        return;
    }
    recording.phase = PHASE_LOST;
    recording.lostSince = recording.filledAt;
    recording.nextTry = now;
    recording.facts.stalled = false;
    recording.facts.inputLost = true;
    recording.facts.inputLostSeconds = (now - recording.lostSince) / 1000;
    decisions.flash = true;
    decisions.pauseArchive = true;
}

void KeepLostDevicesAudio(Recording& recording, uint32_t frames) {
    recording.lostSince += static_cast<uint32_t>(uint64_t{frames} * 1000 / recording.rate);
}

uint32_t LostUntil(const Recording& recording, uint32_t end) {
    return Reached(end, recording.lostSince) ? end - recording.lostSince : 0;
}

void TakeInDryRing(Recording& recording) {
    bool open = false;
    for (bool& dry : recording.dryAfter) {
        open = open || dry;
        dry = false;
    }
    recording.facts.gaps -= open ? 1 : 0;
}

// The device opened again delivers: the audio was lost from the last block
// before the loss until it opened. Nothing is lost while an awaited device
// is waited for, since nothing was being recorded.
void EndLoss(Recording& recording, Decisions& decisions) {
    if (recording.phase == PHASE_LOST) {
        const uint32_t lost = LostUntil(recording, recording.openedAt);
        CountLoss(recording, lost);
        Label(decisions, LABEL_LOST_DEVICE, lost, recording.lostSince, false,
              recording.backAs[0] != '\0' ? recording.backAs : nullptr);
    }
    recording.phase = PHASE_RUNNING;
    recording.facts.inputLost = false;
    recording.facts.awaitedDevice = nullptr;
}

void WatchDevice(Recording& recording, uint32_t now, Decisions& decisions) {
    const uint32_t quiet = now - recording.handledAt;
    if (recording.phase == PHASE_RUNNING) {
        if (recording.deviceOpen && quiet >= recording.lossMs) {
            MarkLost(recording, now, decisions);
        } else if (quiet >= recording.stallMs) {
            decisions.flash = !recording.facts.stalled;
            recording.facts.stalled = true;
            recording.facts.stalledSeconds = quiet / 1000;
            return;
        } else {
            return;
        }
    }
    if (recording.phase == PHASE_LOST) {
        recording.facts.inputLostSeconds = LostUntil(recording, now) / 1000;
    }
    if (recording.openPending) {
        return;
    }
    // A device opened again is given as long to deliver as a running one.
    const bool due =
        recording.openedAt != 0 ? quiet >= recording.lossMs : Reached(now, recording.nextTry);
    if (!due) {
        return;
    }
    recording.openedAt = 0;
    if (recording.deviceOpen || recording.deviceHeld) {
        recording.openPending = true;
        decisions.closeDevice = true;
    } else {
        decisions.openDevice = true;
    }
}

void DeviceOpened(Recording& recording, const RecordingEvent& event) {
    if (event.open != OPEN_STARTED) {
        recording.nextTry = event.now + REOPEN_INTERVAL_MS;
        return;
    }
    recording.deviceOpen = true;
    recording.atDevice = RING_SIZE;
    TakeInDryRing(recording);
    // Never 0, which means closed.
    recording.openedAt = event.now != 0 ? event.now : 1;
    recording.handledAt = event.now;
    if (event.renamedTo != nullptr) {
        strncpy(recording.backAs, event.renamedTo, sizeof recording.backAs - 1);
        strncpy(recording.device, event.renamedTo, sizeof recording.device - 1);
    }
}

void DeviceClosed(Recording& recording, const RecordingEvent& event, Decisions& decisions) {
    recording.deviceOpen = false;
    recording.atDevice = 0;
    recording.deviceHeld = event.close == CLOSE_REFUSED;
    if (recording.deviceHeld) {
        // Tried again, and nothing opened meanwhile.
        recording.openPending = false;
        recording.nextTry = event.now + REOPEN_INTERVAL_MS;
    } else if (recording.openPending) {
        recording.openPending = false;
        decisions.openDevice = true;
    }
}
