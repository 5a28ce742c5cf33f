// The writer's thread, its lock and its events over the standard library's
// threads, in place of the program's (archive/win32/writer_thread.cpp), for
// the tables that run the writer's real steps on a thread of its own beside
// the test's, which plays the window's side. Its clock is the test's, and
// the disk in memory is not made for two threads: the test touches it only
// before the thread starts, while the writer is idle, or once the writer
// waits (WaitUntilWriterWaits).
#pragma once

#include "archive/writer.h"

#include <cstdint>

// The writer's thread starts over `writer`, as the program's does on the
// window's first use of it, its clock at `now`.
void StartWriterThread(Writer& writer, uint32_t now);
// Once the writer waits, its thread ends.
void StopWriterThread();
// Returns once the writer has taken every wake and waits for the next, or
// for its next try: until the test wakes it, the disk is the test's.
void WaitUntilWriterWaits();
// Returns once the writer is idle, as the window's WaitForWriter does before
// a Start: no save under way, no join of waiting audio looked for.
void WaitUntilWriterIdle();
// The writer's clock moves on by `ms`, and the writer looks again.
void MoveWriterClock(uint32_t ms);
