#include "store.h"

#include "archive/win32/writer_thread.h"
#include "capture/win32/capture.h"
#include "controls.h"
#include "signal/signal.h"
#include "window_text.h"

namespace {

// The left channel's DC estimate, carried from block to block and recording to recording.
DcTracker gLeftTracker;
// The right channel's.
DcTracker gRightTracker;
// Each channel's worst clipping in one block since the program started.
ClipMaxima gClipMaxima;
// The seams the file field has shown.
uint32_t gShownSeams;

} // namespace

StereoStats StoreFrames(HWND window, StereoBlock& block, uint32_t frames, uint32_t rate,
                        bool drop) {
    WriterNews news;
    ReadWriter(TheWriter(), news);
    ShowItemText(window, ID_ELAPSED, FormatElapsed(news.length, rate));
    const StereoStats stats = ConditionFrames(block, frames, gLeftTracker, gRightTracker);
    ShowItemText(window, ID_LEFT_LEVEL, FormatLevel(stats.left));
    ShowItemText(window, ID_RIGHT_LEVEL, FormatLevel(stats.right));
    ShowItemText(window, ID_LEFT_CLIPS, FormatClipMaximum(gClipMaxima.left, stats.left));
    ShowItemText(window, ID_RIGHT_CLIPS, FormatClipMaximum(gClipMaxima.right, stats.right));
    if (!drop) {
        QueueAudio(TheWriter(), block, frames);
    }
    return stats;
}

void ShowSeam(HWND window) {
    WriterNews news;
    ReadWriter(TheWriter(), news);
    // Stop and the next Start go on in the file being written.
    if (news.seams != gShownSeams) {
        gShownSeams = news.seams;
        ShowItemText(window, ID_FILE_NAME, news.path);
    }
}
