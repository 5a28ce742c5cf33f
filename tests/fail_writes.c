/* Preloaded into a test's Wine processes (HARKWELL_PRELOAD), it acts in the
 * recorder's alone: once test-files/fail-headers exists beside this library,
 * every write of a 44-byte WAV header fails as on a full disk, and everything
 * else goes through. With test-files/fail-last-header, only a header written
 * right after another on the same file fails: the one that finalises an
 * archive, after the header of its last audio. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static int IsRecorder(void) {
    static int known, recorder;
    if (!known) {
        char command[4096] = "";
        const int file = open("/proc/self/cmdline", O_RDONLY);
        if (file >= 0) {
            const ssize_t got = read(file, command, sizeof command - 1);
            command[got > 0 ? got : 0] = '\0';
            close(file);
        }
        const size_t length = strlen(command);
        recorder = length >= 12 && strcmp(command + length - 12, "harkwell.exe") == 0;
        known = 1;
    }
    return recorder;
}

enum { MOST_FILES = 4096 };

/* Whether the last write to each file was a header. */
static char lastWasHeader[MOST_FILES];

static int Triggered(const char* name) {
    Dl_info self;
    char trigger[4096];
    if (!dladdr((void*)Triggered, &self) || self.dli_fname == NULL) {
        return 0;
    }
    const char* slash = strrchr(self.dli_fname, '/');
    snprintf(trigger, sizeof trigger, "%.*s/test-files/%s",
             slash ? (int)(slash - self.dli_fname) : 1, slash ? self.dli_fname : ".", name);
    return access(trigger, F_OK) == 0;
}

/* Notes what is written to `fd`, and says whether the write is to fail. */
static int IsFailingHeader(int fd, const void* data, size_t size) {
    const int header = size == 44 && memcmp(data, "RIFF", 4) == 0 && IsRecorder();
    const int after = fd >= 0 && fd < MOST_FILES && lastWasHeader[fd];
    if (header && (Triggered("fail-headers") || (after && Triggered("fail-last-header")))) {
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
