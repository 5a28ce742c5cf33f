// Appends blocks to an archive until it is killed, or has written the number
// given (1000 if none), then finalises it, as the writer does: each block is
// claimed once written, but for the third, which waits to be claimed with
// the fourth in one batch, as when the writer is behind. After the second
// block it pauses, as a recording does when its device is lost.
#include "archive/archive_file.h"

#include <windows.h>

#include <cstdlib>

// The archive written, as the writer's own is.
ArchiveFile& TestArchive() {
    static ArchiveFile archive;
    return archive;
}

int main(int argc, char** argv) {
    static StereoBlock block;
    uint32_t foundRate = 0;
    if (argc < 2 || OpenArchive(TestArchive(), argv[1], 44100, foundRate) != ARCHIVE_OK) {
        return 1;
    }
    const int blocks = argc > 2 ? atoi(argv[2]) : 1000;
    for (int16_t n = 1; n <= blocks; n++) {
        for (StereoFrame& frame : block.frames) {
            frame = {n, static_cast<int16_t>(-n)};
        }
        if (WriteFrames(TestArchive(), block, FRAMES_PER_BLOCK) != ARCHIVE_OK ||
            (n != 3 && ClaimWritten(TestArchive()) != ARCHIVE_OK)) {
            return 2;
        }
        if (n == 2) {
            PauseArchive(TestArchive());
        }
        Sleep(5);
    }
    return FinaliseArchive(TestArchive());
}
