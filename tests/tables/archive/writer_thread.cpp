#include "writer_thread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The writer's lock: as Windows' critical section, taken again by the
// thread that holds it.
std::recursive_mutex gWriterLock;
// Held while the three below are read or changed.
std::mutex gEventLock;
// Signalled whenever one of them changes.
std::condition_variable gEventChanged;
// The wake event: set by WakeWriter, reset as the writer takes it.
bool gWoken;
// The writer waits for a wake, with nothing left to do until then.
bool gWaiting;
// The thread is to end once it waits.
bool gStop;
// The idle event: set while the writer has nothing to do for a recording or
// for audio waiting, as the program's manual-reset event is.
bool gIdle = true;
// The writer's clock, moved only by the test.
std::atomic<uint32_t> gClock;
// The writer's thread, from StartWriterThread to StopWriterThread.
std::thread gThread;

// The loop of the program's writer thread: sleep until woken or the next
// try, then work until there is nothing to do. The test's clock moves only
// when the test says, so a try not yet due waits for a wake as any sleep.
void RunWriter(Writer* writer) {
    for (;;) {
        const uint32_t sleep = WriterSleepMs(*writer);
        {
            std::unique_lock<std::mutex> events(gEventLock);
            if (sleep > 0) {
                gWaiting = true;
                gEventChanged.notify_all();
                gEventChanged.wait(events, [] { return gWoken || gStop; });
                gWaiting = false;
            }
            if (gStop) {
                return;
            }
            gWoken = false;
        }
        while (WorkOnce(*writer)) {
        }
    }
}

} // namespace

void StartWriterThread(Writer& writer, uint32_t now) {
    gClock = now;
    gWoken = gWaiting = gStop = false;
    gThread = std::thread(RunWriter, &writer);
}

void StopWriterThread() {
    WaitUntilWriterWaits();
    {
        std::lock_guard<std::mutex> events(gEventLock);
        gStop = true;
    }
    gEventChanged.notify_all();
    gThread.join();
}

void WaitUntilWriterWaits() {
    std::unique_lock<std::mutex> events(gEventLock);
    gEventChanged.wait(events, [] { return gWaiting && !gWoken; });
}

void MoveWriterClock(uint32_t ms) {
    gClock += ms;
    WakeWriter();
}

void LockWriter() {
    gWriterLock.lock();
}

void UnlockWriter() {
    gWriterLock.unlock();
}

void WakeWriter() {
    {
        std::lock_guard<std::mutex> events(gEventLock);
        gWoken = true;
    }
    gEventChanged.notify_all();
}

void SetWriterIdle(bool idle) {
    {
        std::lock_guard<std::mutex> events(gEventLock);
        gIdle = idle;
    }
    gEventChanged.notify_all();
}

void WaitUntilWriterIdle() {
    std::unique_lock<std::mutex> events(gEventLock);
    gEventChanged.wait(events, [] { return gIdle; });
}

uint32_t WriterClock() {
    return gClock;
}
