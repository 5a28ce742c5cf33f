#include "caption.h"

#include "capture/capture.h"
#include "signal/signal.h"
#include "window_text.h"

#include <cstring>

namespace {

// Often enough to count the seconds of silence as they pass.
constexpr UINT WATCH_INTERVAL_MS = 250;

CaptionFacts gFacts;
DWORD gLastBlockAt;
DWORD gSilenceMs;
// As long as any caption, a waiting device's name and all.
char gShown[256];

void ShowCaption(HWND window) {
    const GapReport& gaps = CaptureGaps();
    gFacts.gaps = gaps.gaps;
    gFacts.lostMs = gaps.lostMs;
    const char* caption = FormatCaption(gFacts);
    // Set only when it changes, so the caption does not flicker.
    if (strcmp(caption, gShown) != 0) {
        strncpy(gShown, caption, sizeof gShown - 1);
        ShowWindowText(window, caption);
    }
}

// Once, so that it is noticed, not to nag.
void Flash(HWND window) {
    FLASHWINFO flash = {sizeof flash, window, FLASHW_TRAY, 1, 0};
    FlashWindowEx(&flash);
}

void ShowLoss(HWND window, DWORD now, int capture) {
    const bool lost = capture == CAPTURE_LOST;
    if (lost && !gFacts.inputLost) {
        Flash(window);
    }
    gFacts.inputLost = lost;
    if (lost) {
        gFacts.inputLostSeconds = (now - CaptureLostSince()) / 1000;
    }
    gFacts.awaitedDevice = capture == CAPTURE_WAITING ? CaptureDeviceName() : nullptr;
}

} // namespace

void WatchRecording(HWND window, uint32_t rate, bool monitoring) {
    gFacts = {};
    gFacts.monitoring = monitoring;
    gLastBlockAt = GetTickCount();
    // Three block periods: a late block is not yet silence.
    gSilenceMs = static_cast<DWORD>(3 * uint64_t{FRAMES_PER_BLOCK} * 1000 / rate);
    SetTimer(window, WATCH_TIMER, WATCH_INTERVAL_MS, nullptr);
    ShowLoss(window, gLastBlockAt, CaptureState());
    ShowCaption(window);
}

void NoteBlock(HWND window, bool arrived) {
    const DWORD now = GetTickCount();
    if (arrived) {
        gLastBlockAt = now;
        gFacts.silent = false;
    }
    ShowLoss(window, now, CaptureState());
    ShowCaption(window);
}

void CheckForSilence(HWND window) {
    const DWORD now = GetTickCount();
    ShowLoss(window, now, WatchCapture(now));
    const DWORD silence = now - gLastBlockAt;
    // Until the awaited device is there, no audio is expected.
    if (silence < gSilenceMs || gFacts.awaitedDevice) {
        ShowCaption(window);
        return;
    }
    if (!gFacts.silent) {
        Flash(window);
        gFacts.silent = true;
    }
    gFacts.silentSeconds = silence / 1000;
    ShowCaption(window);
}

void EndWatch(HWND window) {
    KillTimer(window, WATCH_TIMER);
    gFacts.silent = false;
    gFacts.monitoring = false;
    gFacts.inputLost = false;
    gFacts.awaitedDevice = nullptr;
    ShowCaption(window);
}
