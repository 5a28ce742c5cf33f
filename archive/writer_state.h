// What the writer's two sides share: the window's side (writer.cpp) and
// the writer's thread (writer_thread.cpp). Under gWriterLock: the queue, the
// window's requests and the writer's news; the rest is the thread's own,
// set up by BeginWriting while the thread is idle.
#pragma once

#include "outage.h"
#include "write_queue.h"
#include "writer.h"

#include <windows.h>

// Between the threads, under gWriterLock: the queue, the window's requests
// and the writer's news.
extern CRITICAL_SECTION gWriterLock;
extern WriteQueue gQueue;
// The recording's rate, which turns waiting bytes into time.
extern uint32_t gWriterRate;
// The window asks the writer to flush the header (a pause), to finish, and
// to give up what waits for a disk that does not come back.
extern bool gPauseAsked;
extern bool gEndAsked;
extern bool gGiveUpAsked;
// When the window asked the writer to finish: the moment the recording stopped.
extern uint32_t gEndTick;
// What the window reads; `length` here is the file's own, without what waits.
extern WriterNews gNews;

// The audio of each slot of the queue; a slot is the window's until it is
// committed, then the writer's until it is released.
extern StereoBlock gQueueAudio[QUEUE_BLOCKS];
// Set when there is work for the writer.
extern HANDLE gWriterWake;
// Set while the writer has nothing left to do for the recording.
extern HANDLE gWriterIdle;

// The writer's own: where the file being written began in the recording's
// stream of audio, and its length then, which place the labels.
extern uint64_t gFileStream;
extern uint32_t gFileBase;
// The writer's own: how the archive's disk stands, and where in the file
// the writing started again after a failure, where its outage is labelled.
extern Outage gOutage;
extern uint32_t gResumedAt;

// The writer's thread: it writes what the window queues, as long as the
// program runs.
DWORD WINAPI WriterThread(LPVOID);
