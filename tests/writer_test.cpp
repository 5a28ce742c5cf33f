// The writer's two threads, over an archive that takes everything at once:
// what the window is told of the writer stays true whenever it looks.
#include "archive/writer.h"

#include <gtest/gtest.h>
#include <windows.h>

// The archive and its timeline, standing in for the files: every write,
// flush and label succeeds, and nothing is stored.
ArchiveResult WriteFrames(const StereoBlock&, uint32_t) {
    return ARCHIVE_OK;
}
bool ArchiveHasRoomFor(uint32_t) {
    return true;
}
ArchiveResult ClaimWritten() {
    return ARCHIVE_OK;
}
uint32_t ArchiveWriteError() {
    return 0;
}
uint32_t ArchivePosition() {
    return WAV_HEADER_SIZE;
}
const char* ArchivePath() {
    return "archive.wav";
}
const char* FullArchive(uint32_t& length) {
    length = 0;
    return "";
}
ArchiveResult FinaliseArchive() {
    return ARCHIVE_OK;
}
ReopenResult ReopenArchive(uint32_t& error) {
    error = 0;
    return REOPEN_SAME;
}
ArchiveResult GoOnInNextFile() {
    return ARCHIVE_OK;
}
void PauseArchive() {}
void ArchiveClaims(uint32_t& length, uint32_t& claimed) {
    length = claimed = WAV_HEADER_SIZE;
}
bool ArchiveFreeSpace(const char*, uint64_t&) {
    return false;
}
const char* SystemReason(uint32_t) {
    return "";
}
void LabelLoss(uint32_t, LabelKind, uint32_t, uint32_t, const char*) {}
void LabelOutage(uint32_t, bool, uint32_t, uint32_t, const char*) {}
void LabelLabelsLost(uint32_t, uint32_t) {}
void ResumeTimeline(const char*, uint32_t) {}
void EndTimeline(uint32_t, uint32_t) {}
void CarryTimeline(const char*, uint32_t, const char*, uint32_t) {}
TimelineStatus TimelineState() {
    return TIMELINE_OFF;
}

namespace {

bool WriterBusy() {
    WriterNews news;
    ReadWriter(news);
    return news.busy;
}

// A Start kept for after the save begins the moment the window reads that
// the writer is done. The writer is then busy again, and a log-off that
// follows must wait for it: its idle event must not be set behind that
// Start's back, by the end of the save before. The window looks as soon as
// it can, over and over, so that it would land between the writer's two
// steps if they were two.
TEST(Writer, StartRightAfterASaveFindsTheWriterBusy) {
    for (int round = 0; round < 300; round++) {
        BeginWriting(44100);
        EndWriting();
        while (WriterBusy()) {
        }
        BeginWriting(44100);
        // Time for anything the writer had left to do after it said it was done.
        Sleep(2);
        ASSERT_FALSE(WaitForWriter(0)) << "round " << round;
        EndWriting();
        ASSERT_TRUE(WaitForWriter(INFINITE));
    }
}

} // namespace
