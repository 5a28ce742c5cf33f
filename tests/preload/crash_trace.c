/* Preloaded into a test's Wine processes (HARKWELL_PRELOAD), it traces, in
 * the recorder's alone, every call that changes a file in the folder of the
 * trace named by HARKWELL_TRACE, in the order the calls were made, with the
 * bytes written: the crash-state check replays them. Each record is a line,
 * and a write's bytes after it:
 *   W OFFSET SIZE PATH   then SIZE bytes
 *   T LENGTH PATH        the file cut or extended to LENGTH
 *   S PATH               the file synced
 * A call and its record are made under one lock, so that the trace's order
 * is the order the calls took effect; a call that failed is not recorded. */
#include "preload.h"

#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/uio.h>

/* Orders the traced calls and their records. */
static pthread_mutex_t gTraceLock = PTHREAD_MUTEX_INITIALIZER;
/* The trace; -1 when this process traces nothing. */
static int gTraceFile = -1;
/* The folder whose files are traced, with its trailing slash. */
static char gFolder[PATH_MAX];

static void* Real(const char* name) {
    return dlsym(RTLD_NEXT, name);
}

/* Opened as the library loads, before any thread can write. */
__attribute__((constructor)) static void OpenTrace(void) {
    const char* trace = getenv("HARKWELL_TRACE");
    if (trace == NULL || !IsRecorder() || strlen(trace) >= sizeof gFolder) {
        return;
    }
    strcpy(gFolder, trace);
    char* slash = strrchr(gFolder, '/');
    if (slash != NULL) {
        slash[1] = '\0';
        gTraceFile = open(trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
}

/* Whether calls on `fd` are traced; its path in `path` if so. */
static int Traced(int fd, char* path, size_t size) {
    if (gTraceFile < 0 || fd == gTraceFile) {
        return 0;
    }
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t got = readlink(link, path, size - 1);
    if (got <= 0) {
        return 0;
    }
    path[got] = '\0';
    return strncmp(path, gFolder, strlen(gFolder)) == 0;
}

/* One record: its line, and the bytes of a write. */
static void Record(const char* line, const void* data, size_t size) {
    struct iovec parts[2] = {{(void*)line, strlen(line)}, {(void*)data, size}};
    ssize_t (*realWritev)(int, const struct iovec*, int) =
        (ssize_t(*)(int, const struct iovec*, int))Real("writev");
    realWritev(gTraceFile, parts, data != NULL ? 2 : 1);
}

/* A write at `offset` (-1: where the file stands) through `call`. */
static ssize_t TraceWrite(int fd, const void* data, size_t size, long long offset,
                          ssize_t (*call)(int, const void*, size_t, long long, void*), void* real) {
    char path[PATH_MAX];
    if (!Traced(fd, path, sizeof path)) {
        return call(fd, data, size, offset, real);
    }
    pthread_mutex_lock(&gTraceLock);
    const long long at = offset >= 0 ? offset : (long long)lseek(fd, 0, SEEK_CUR);
    const ssize_t written = call(fd, data, size, offset, real);
    const int error = errno;
    if (written > 0) {
        char line[PATH_MAX + 64];
        snprintf(line, sizeof line, "W %lld %zd %s\n", at, written, path);
        Record(line, data, (size_t)written);
    }
    pthread_mutex_unlock(&gTraceLock);
    errno = error;
    return written;
}

static ssize_t CallWrite(int fd, const void* data, size_t size, long long offset, void* real) {
    (void)offset;
    return ((ssize_t(*)(int, const void*, size_t))real)(fd, data, size);
}

static ssize_t CallPwrite(int fd, const void* data, size_t size, long long offset, void* real) {
    return ((ssize_t(*)(int, const void*, size_t, off_t))real)(fd, data, size, (off_t)offset);
}

static ssize_t CallPwrite64(int fd, const void* data, size_t size, long long offset, void* real) {
    return ((ssize_t(*)(int, const void*, size_t, off64_t))real)(fd, data, size, offset);
}

ssize_t write(int fd, const void* data, size_t size) {
    static void* real;
    real = real != NULL ? real : Real("write");
    return TraceWrite(fd, data, size, -1, CallWrite, real);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    static void* real;
    real = real != NULL ? real : Real("pwrite");
    return TraceWrite(fd, data, size, offset, CallPwrite, real);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    static void* real;
    real = real != NULL ? real : Real("pwrite64");
    return TraceWrite(fd, data, size, offset, CallPwrite64, real);
}

/* A truncate to `length` (kind "T") or a sync (kind "S") through `call`. */
static int TraceChange(int fd, long long length, const char* kind,
                       int (*call)(int, long long, void*), void* real) {
    char path[PATH_MAX];
    if (!Traced(fd, path, sizeof path)) {
        return call(fd, length, real);
    }
    pthread_mutex_lock(&gTraceLock);
    const int result = call(fd, length, real);
    const int error = errno;
    if (result == 0) {
        char line[PATH_MAX + 64];
        if (kind[0] == 'T') {
            snprintf(line, sizeof line, "T %lld %s\n", length, path);
        } else {
            snprintf(line, sizeof line, "S %s\n", path);
        }
        Record(line, NULL, 0);
    }
    pthread_mutex_unlock(&gTraceLock);
    errno = error;
    return result;
}

static int CallTruncate(int fd, long long length, void* real) {
    return ((int (*)(int, off_t))real)(fd, (off_t)length);
}

static int CallTruncate64(int fd, long long length, void* real) {
    return ((int (*)(int, off64_t))real)(fd, length);
}

static int CallSync(int fd, long long length, void* real) {
    (void)length;
    return ((int (*)(int))real)(fd);
}

int ftruncate(int fd, off_t length) {
    static void* real;
    real = real != NULL ? real : Real("ftruncate");
    return TraceChange(fd, length, "T", CallTruncate, real);
}

int ftruncate64(int fd, off64_t length) {
    static void* real;
    real = real != NULL ? real : Real("ftruncate64");
    return TraceChange(fd, length, "T", CallTruncate64, real);
}

int fsync(int fd) {
    static void* real;
    real = real != NULL ? real : Real("fsync");
    return TraceChange(fd, 0, "S", CallSync, real);
}

int fdatasync(int fd) {
    static void* real;
    real = real != NULL ? real : Real("fdatasync");
    return TraceChange(fd, 0, "S", CallSync, real);
}
