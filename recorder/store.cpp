#include "store.h"

#include "archive/timeline.h"
#include "capture/capture.h"
#include "recorder.h"
#include "signal/signal.h"
#include "window_text.h"

namespace {

// The left channel's DC estimate, carried from block to block and recording to recording.
DcTracker gLeftTracker;
// The right channel's.
DcTracker gRightTracker;
// Each channel's worst clipping in one block since the program started.
ClipMaxima gClipMaxima;
// A write that failed: the recording stops once the message being handled is.
ArchiveResult gWriteFailure = ARCHIVE_OK;

} // namespace

bool StoreFrames(HWND window, uint32_t frames, uint32_t rate, StereoStats& stats) {
    if (gWriteFailure != ARCHIVE_OK) {
        return false;
    }
    // The position before these frames are appended.
    ShowItemText(window, ID_ELAPSED, FormatElapsed(ArchivePosition(), rate));
    stats = ConditionFrames(gWorkBlock, frames, gLeftTracker, gRightTracker);
    ShowItemText(window, ID_LEFT_LEVEL, FormatLevel(stats.left));
    ShowItemText(window, ID_RIGHT_LEVEL, FormatLevel(stats.right));
    ShowItemText(window, ID_LEFT_CLIPS, FormatClipMaximum(gClipMaxima.left, stats.left));
    ShowItemText(window, ID_RIGHT_CLIPS, FormatClipMaximum(gClipMaxima.right, stats.right));
    const ArchiveResult result = AppendFrames(gWorkBlock, frames);
    if (result == ARCHIVE_NEXT_FILE) {
        // Stop and the next Start go on in the file being written.
        ShowItemText(window, ID_FILE_NAME, ArchivePath());
        uint32_t fullLength = 0;
        const char* full = FullArchive(fullLength);
        CarryTimeline(full, fullLength, ArchivePath(), ArchivePosition() - frames * FRAME_BYTES);
    } else if (result != ARCHIVE_OK) {
        gWriteFailure = result;
    }
    return gWriteFailure == ARCHIVE_OK;
}

bool WriteFailed() {
    return gWriteFailure != ARCHIVE_OK;
}

ArchiveResult TakeWriteFailure() {
    const ArchiveResult failure = gWriteFailure;
    gWriteFailure = ARCHIVE_OK;
    return failure;
}
