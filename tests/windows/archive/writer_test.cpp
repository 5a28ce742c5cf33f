// The writer's two threads, over the disk in memory with no archive open:
// what the window is told of the writer stays true whenever it looks.
#include "archive/win32/writer_thread.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

bool WriterBusy() {
    WriterNews news;
    ReadWriter(TheWriter(), news);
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
        ReadyWriter(TheWriter(), 44100);
        EndWriting(TheWriter());
        while (WriterBusy()) {
        }
        ReadyWriter(TheWriter(), 44100);
        // Time for anything the writer had left to do after it said it was done.
        Sleep(2);
        ASSERT_FALSE(WaitForWriter(0)) << "round " << round;
        EndWriting(TheWriter());
        ASSERT_TRUE(WaitForWriter(INFINITE));
    }
}

} // namespace
