// The writer's thread: it writes what the window queues, as long as the
// program runs, at normal priority, so that the window's thread, above it,
// is never kept from the device by it.
#include "writer_thread.h"

#include <windows.h>

namespace {

// The program's one writer: a record too large for any thread's stack.
Writer gWriter;
// Held while anything that crosses between the threads is read or changed.
CRITICAL_SECTION gWriterLock;
// Set when there is work for the writer (auto-reset).
HANDLE gWriterWake;
// Set while the writer has nothing left to do for the recording (manual-reset).
HANDLE gWriterIdle;

DWORD WINAPI WriterThread(LPVOID) {
    for (;;) {
        const uint32_t sleep = WriterSleepMs(gWriter);
        WaitForSingleObject(gWriterWake, sleep == SLEEP_UNTIL_WOKEN ? INFINITE : sleep);
        while (WorkOnce(gWriter)) {
        }
    }
}

// The lock, the events and the thread, made on the window's first use of
// the writer: until then no other thread can look.
void StartWriter() {
    InitializeCriticalSection(&gWriterLock);
    gWriterWake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    gWriterIdle = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    CloseHandle(CreateThread(nullptr, 0, WriterThread, nullptr, 0, nullptr));
}

} // namespace

void LockWriter() {
    if (gWriterWake == nullptr) {
        StartWriter();
    }
    EnterCriticalSection(&gWriterLock);
}

void UnlockWriter() {
    LeaveCriticalSection(&gWriterLock);
}

void WakeWriter() {
    SetEvent(gWriterWake);
}

void SetWriterIdle(bool idle) {
    if (idle) {
        SetEvent(gWriterIdle);
    } else {
        ResetEvent(gWriterIdle);
    }
}

uint32_t WriterClock() {
    return GetTickCount();
}

Writer& TheWriter() {
    return gWriter;
}

bool WaitForWriter(uint32_t ms) {
    return gWriterIdle == nullptr || WaitForSingleObject(gWriterIdle, ms) == WAIT_OBJECT_0;
}
