/* Preloaded into a test's Wine processes (HARKWELL_PRELOAD), it acts in the
 * recorder's alone: once test-files/fail-headers exists beside this library,
 * every write of a 44-byte WAV header fails as on a full disk, and everything
 * else goes through. With test-files/fail-last-header, only a header written
 * right after another on the same file fails: the one that finalises an
 * archive, after the header of its last audio. */
#include "preload.h"

#include <errno.h>

enum { MOST_FILES = 4096 };

/* Whether the last write to each file was a header. */
static char lastWasHeader[MOST_FILES];

/* Notes what is written to `fd`, and says whether the write is to fail. */
static int IsFailingHeader(int fd, const void* data, size_t size) {
    const int header = size == 44 && memcmp(data, "RIFF", 4) == 0 && IsRecorder();
    const int after = fd >= 0 && fd < MOST_FILES && lastWasHeader[fd];
    if (header &&
        (Beside("test-files/fail-headers") || (after && Beside("test-files/fail-last-header")))) {
        return 1;
    }
    if (fd >= 0 && fd < MOST_FILES) {
        lastWasHeader[fd] = (char)header;
    }
    return 0;
}

ssize_t write(int fd, const void* data, size_t size) {
    static ssize_t (*real)(int, const void*, size_t);
    if (IsFailingHeader(fd, data, size)) {
        errno = ENOSPC;
        return -1;
    }
    if (real == NULL) {
        real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    }
    return real(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    static ssize_t (*real)(int, const void*, size_t, off_t);
    if (IsFailingHeader(fd, data, size)) {
        errno = ENOSPC;
        return -1;
    }
    if (real == NULL) {
        real = (ssize_t(*)(int, const void*, size_t, off_t))dlsym(RTLD_NEXT, "pwrite");
    }
    return real(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    static ssize_t (*real)(int, const void*, size_t, off64_t);
    if (IsFailingHeader(fd, data, size)) {
        errno = ENOSPC;
        return -1;
    }
    if (real == NULL) {
        real = (ssize_t(*)(int, const void*, size_t, off64_t))dlsym(RTLD_NEXT, "pwrite64");
    }
    return real(fd, data, size, offset);
}
