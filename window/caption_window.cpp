#include "caption_window.h"

#include "archive/spill.h"
#include "archive/wav_header.h"
#include "archive/win32/writer_thread.h"
#include "window_text.h"

#include <cstring>

namespace {

// The caption shown, as long as any caption, a waiting device's name and all.
char gShownCaption[1024];

} // namespace

void ShowCaption(HWND window, const CaptionFacts& facts, bool recording) {
    CaptionFacts shown = facts;
    // Told while recording only: the timeline is not a loss of audio.
    WriterNews news;
    ReadWriter(TheWriter(), news);
    const TimelineStatus timeline = recording ? news.timeline : TIMELINE_OFF;
    shown.timelineFailed = timeline == TIMELINE_FAILED;
    shown.timelineForeign = timeline == TIMELINE_FOREIGN;
    const char* caption = FormatCaption(shown);
    // Set only when it changes, so the caption does not flicker.
    if (strcmp(caption, gShownCaption) != 0) {
        strncpy(gShownCaption, caption, sizeof gShownCaption - 1);
        ShowWindowText(window, caption);
    }
}

void ShowAudioWaiting(HWND window) {
    // The first WAV in the folder of audio waiting, which no join has taken yet.
    char path[PATH_SIZE];
    if (NextWaitingSpill("", path, sizeof path)) {
        CaptionFacts facts = {};
        facts.keptPath = path;
        ShowCaption(window, facts, false);
    }
}

void FlashOnce(HWND window) {
    FLASHWINFO flash = {sizeof flash, window, FLASHW_TRAY, 1, 0};
    FlashWindowEx(&flash);
}
