/* Loaded into the recorder's Wine process with LD_PRELOAD: the PC's wall
 * clock as the test sets it. The file "wall-shift" beside this library holds
 * how far, in ms, the recorder's wall clock stands from the real one; it is
 * read again at most every 100 ms, so that a test sets the clock while the
 * recorder runs, as the time service or a person does. The monotonic clock,
 * which GetTickCount follows, is left alone. */
#include "preload.h"

#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>
#include <time.h>

typedef int (*ClockCall)(clockid_t, struct timespec*);

static ClockCall RealClock(void) {
    static ClockCall next;
    if (next == NULL) {
        next = (ClockCall)dlsym(RTLD_NEXT, "clock_gettime");
    }
    return next;
}

/* The shift in ms, from the file as last read. */
static int64_t Shift(void) {
    static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    static int64_t shift;
    static int64_t readAt;
    static int known;
    struct timespec now;
    RealClock()(CLOCK_MONOTONIC, &now);
    const int64_t ms = (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
    pthread_mutex_lock(&lock);
    if (!known || ms - readAt >= 100) {
        char text[32];
        shift = ReadBeside("wall-shift", text, sizeof text) ? strtoll(text, NULL, 10) : 0;
        readAt = ms;
        known = 1;
    }
    const int64_t result = shift;
    pthread_mutex_unlock(&lock);
    return result;
}

/* The shift added to a reading of the wall clock, whatever its record. */
static void AddShift(clockid_t id, int64_t* seconds, int64_t* nanoseconds) {
    if ((id != CLOCK_REALTIME && id != CLOCK_REALTIME_COARSE) || !IsRecorder()) {
        return;
    }
    const int64_t shift = Shift();
    const int64_t ns = *nanoseconds + shift % 1000 * 1000000;
    *seconds += shift / 1000 + (ns >= 1000000000) - (ns < 0);
    *nanoseconds = (ns + 1000000000) % 1000000000;
}

int clock_gettime(clockid_t id, struct timespec* time) {
    const int result = RealClock()(id, time);
    if (result == 0) {
        int64_t seconds = time->tv_sec;
        int64_t nanoseconds = time->tv_nsec;
        AddShift(id, &seconds, &nanoseconds);
        time->tv_sec = (time_t)seconds;
        time->tv_nsec = (long)nanoseconds;
    }
    return result;
}

#if defined(__i386__)
/* A 32-bit Wine's ntdll reads the wall clock through glibc's entry point
 * for 64-bit time, with a record of its own. */
struct Timespec64 {
    int64_t seconds;
    int32_t nanoseconds;
    int32_t padding;
};

int __clock_gettime64(clockid_t id, struct Timespec64* time) {
    static int (*next)(clockid_t, struct Timespec64*);
    if (next == NULL) {
        next = (int (*)(clockid_t, struct Timespec64*))dlsym(RTLD_NEXT, "__clock_gettime64");
    }
    const int result = next(id, time);
    if (result == 0) {
        int64_t nanoseconds = time->nanoseconds;
        AddShift(id, &time->seconds, &nanoseconds);
        time->nanoseconds = (int32_t)nanoseconds;
    }
    return result;
}
#endif
