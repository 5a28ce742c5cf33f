#include "caption.h"

#include "archive/archive.h"
#include "capture/capture.h"
#include "signal/signal.h"
#include "window_text.h"

#include <cstring>

namespace {

// Often enough to count the seconds of silence as they pass.
constexpr UINT WATCH_INTERVAL_MS = 250;
// Warned of in the caption below an hour of recording; flashed below ten
// minutes.
constexpr uint32_t DISK_LOW_MINUTES = 60;
constexpr uint32_t DISK_FLASH_MINUTES = 10;

CaptionFacts gFacts;
uint32_t gRate;
DWORD gLastBlockAt;
DWORD gSilenceMs;
bool gDiskFlashed;
bool gWatching;
// The capture ring's losses the timeline has labels for.
GapReport gLabelled;
char gShown[256];

// Once, so that it is noticed, not to nag.
void FlashOnce(HWND window) {
    FLASHWINFO flash = {sizeof flash, window, FLASHW_TRAY, 1, 0};
    FlashWindowEx(&flash);
}

void ShowCaption(HWND window) {
    const GapReport& gaps = CaptureGaps();
    gFacts.gaps = gaps.gaps;
    gFacts.lostMs = gaps.lostMs;
    // Told while recording only: the timeline is not a loss of audio.
    const int timeline = gWatching ? TimelineState() : TIMELINE_OFF;
    gFacts.timelineFailed = timeline == TIMELINE_FAILED;
    gFacts.timelineForeign = timeline == TIMELINE_FOREIGN;
    const char* caption = FormatCaption(gFacts);
    // Set only when it changes, so the caption does not flicker.
    if (strcmp(caption, gShown) != 0) {
        strncpy(gShown, caption, sizeof gShown - 1);
        ShowWindowText(window, caption);
    }
}

// The time left is recording time at the rate, whatever the device's pace;
// the 4 GB seam is no limit, as the recording goes on past it.
void CheckDiskSpace(HWND window) {
    uint64_t free = 0;
    gFacts.diskLow = false;
    if (!gFacts.monitoring && ArchiveFreeSpace(ArchivePath(), free)) {
        gFacts.diskMinutes = MinutesOfRecordingLeft(free, gRate);
        gFacts.diskLow = gFacts.diskMinutes < DISK_LOW_MINUTES;
    }
    const bool flash = gFacts.diskLow && gFacts.diskMinutes < DISK_FLASH_MINUTES;
    if (flash && !gDiskFlashed) {
        FlashOnce(window);
    }
    // Space freed, so that running low again is flashed again.
    gDiskFlashed = flash;
}

// The stall that just ended, or that Stop ends.
void LabelStall() {
    if (gFacts.silent) {
        LabelLoss(LABEL_STALL, GetTickCount() - gLastBlockAt, gLastBlockAt);
    }
}

// The loss of the device that just ended, or that Stop ends, measured by the
// capture ring; the stall it began as is part of it.
void LabelLostDevice() {
    const GapReport& gaps = CaptureGaps();
    LabelLoss(LABEL_LOST_DEVICE, gaps.lostMs - gLabelled.lostMs, CaptureLostSince());
    gLabelled = gaps;
    gFacts.silent = false;
}

// While the device is lost the recording pauses, its header on the disk.
void ShowLoss(HWND window, DWORD now, int capture) {
    const bool lost = capture == CAPTURE_LOST;
    if (lost && !gFacts.inputLost) {
        FlashOnce(window);
        PauseArchive();
    } else if (!lost && gFacts.inputLost) {
        LabelLostDevice();
    }
    gFacts.inputLost = lost;
    if (lost) {
        gFacts.inputLostSeconds = (now - CaptureLostSince()) / 1000;
    }
}

} // namespace

void WatchRecording(HWND window, uint32_t rate, bool monitoring) {
    gFacts = {};
    gFacts.monitoring = monitoring;
    gWatching = true;
    gRate = rate;
    gLabelled = {};
    gDiskFlashed = false;
    CheckDiskSpace(window);
    gLastBlockAt = GetTickCount();
    // Three block periods: a late block is not yet silence.
    gSilenceMs = static_cast<DWORD>(3 * uint64_t{FRAMES_PER_BLOCK} * 1000 / rate);
    SetTimer(window, WATCH_TIMER, WATCH_INTERVAL_MS, nullptr);
    ShowCaption(window);
}

void NoteBlock(HWND window, bool arrived) {
    const DWORD now = GetTickCount();
    // Before the block is stored: the audio missing lies before it.
    ShowLoss(window, now, CaptureState());
    if (arrived) {
        LabelStall();
        gLastBlockAt = now;
        gFacts.silent = false;
    }
    ShowCaption(window);
}

void NoteBlockStored(HWND window) {
    // A loss is labelled once it is measured: a dry ring's after the block
    // that last filled before it ran dry, which has just been stored. It
    // began when that block's message was posted.
    const GapReport& gaps = CaptureGaps();
    if (gaps.measured != gLabelled.measured) {
        LabelLoss(LABEL_GAP, gaps.lostMs - gLabelled.lostMs,
                  static_cast<uint32_t>(GetMessageTime()));
        gLabelled = gaps;
    }
    CheckDiskSpace(window);
    ShowCaption(window);
}

void CheckForSilence(HWND window) {
    const DWORD now = GetTickCount();
    ShowLoss(window, now, WatchCapture(now));
    const DWORD silence = now - gLastBlockAt;
    if (silence < gSilenceMs) {
        ShowCaption(window);
        return;
    }
    if (!gFacts.silent) {
        FlashOnce(window);
        gFacts.silent = true;
    }
    gFacts.silentSeconds = silence / 1000;
    ShowCaption(window);
}

void EndWatch(HWND window) {
    KillTimer(window, WATCH_TIMER);
    if (gFacts.inputLost) {
        LabelLostDevice();
        gFacts.inputLost = false;
    }
    LabelStall();
    gWatching = false;
    gFacts.silent = false;
    gFacts.monitoring = false;
    gFacts.diskLow = false;
    ShowCaption(window);
}
