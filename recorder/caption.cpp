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
char gShown[64];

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

} // namespace

void WatchRecording(HWND window, uint32_t rate, bool monitoring) {
    gFacts = {};
    gFacts.monitoring = monitoring;
    gLastBlockAt = GetTickCount();
    // Three block periods: a late block is not yet silence.
    gSilenceMs = static_cast<DWORD>(3 * uint64_t{FRAMES_PER_BLOCK} * 1000 / rate);
    SetTimer(window, WATCH_TIMER, WATCH_INTERVAL_MS, nullptr);
    ShowCaption(window);
}

void NoteBlock(HWND window, bool arrived) {
    if (arrived) {
        gLastBlockAt = GetTickCount();
        gFacts.silent = false;
    }
    ShowCaption(window);
}

void CheckForSilence(HWND window) {
    const DWORD silence = GetTickCount() - gLastBlockAt;
    if (silence < gSilenceMs) {
        return;
    }
    if (!gFacts.silent) {
        // Once, so that it is noticed, not to nag.
        FLASHWINFO flash = {sizeof flash, window, FLASHW_TRAY, 1, 0};
        FlashWindowEx(&flash);
        gFacts.silent = true;
    }
    gFacts.silentSeconds = silence / 1000;
    ShowCaption(window);
}

void EndWatch(HWND window) {
    KillTimer(window, WATCH_TIMER);
    gFacts.silent = false;
    gFacts.monitoring = false;
    ShowCaption(window);
}
