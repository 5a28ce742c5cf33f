/* Loaded into a test's Wine processes with LD_PRELOAD: while the file
 * "stalled" beside this library exists, the recorder's archive stalls, as a
 * USB disk spinning up or a share reconnecting does: every write and flush of
 * it waits until the file is gone, then goes through. The archive is the file
 * the recorder writes a WAV header to; label files and everything else go
 * through at once. */
#include "preload.h"

#include <sys/stat.h>
#include <time.h>

enum { MOST_ARCHIVES = 16 };

/* The files that are archives, by device and inode (Wine may give each call
 * a descriptor of its own): they have had a header written. Asked with the
 * 64-bit call: on the 32-bit side the plain one fails on large inodes. */
static struct {
    dev_t device;
    ino64_t inode;
} archives[MOST_ARCHIVES];
static int archiveCount;

static int IsArchive(int fd, int header) {
    struct stat64 file;
    if (fstat64(fd, &file) != 0) {
        return 0;
    }
    for (int n = 0; n < archiveCount; n++) {
        if (archives[n].device == file.st_dev && archives[n].inode == file.st_ino) {
            return 1;
        }
    }
    if (header && archiveCount < MOST_ARCHIVES) {
        archives[archiveCount].device = file.st_dev;
        archives[archiveCount].inode = file.st_ino;
        archiveCount++;
        return 1;
    }
    return 0;
}

/* Waits while the archive `fd` is stalled. Only the recorder's headers make
 * an archive, asked only then: Wine gives its process the program's command
 * line only once it has started. */
static void Stall(int fd, const void* data, size_t size) {
    const int header = data != NULL && size == 44 && memcmp(data, "RIFF", 4) == 0;
    if (fd < 0 || (header && !IsRecorder()) || (!header && archiveCount == 0)) {
        return;
    }
    const int archive = IsArchive(fd, header);
    while (archive && Beside("stalled")) {
        const struct timespec pause = {0, 20000000};
        nanosleep(&pause, NULL);
    }
}

ssize_t write(int fd, const void* data, size_t size) {
    static ssize_t (*real)(int, const void*, size_t);
    if (real == NULL) {
        real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    }
    Stall(fd, data, size);
    return real(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    static ssize_t (*real)(int, const void*, size_t, off_t);
    if (real == NULL) {
        real = (ssize_t(*)(int, const void*, size_t, off_t))dlsym(RTLD_NEXT, "pwrite");
    }
    Stall(fd, data, size);
    return real(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    static ssize_t (*real)(int, const void*, size_t, off64_t);
    if (real == NULL) {
        real = (ssize_t(*)(int, const void*, size_t, off64_t))dlsym(RTLD_NEXT, "pwrite64");
    }
    Stall(fd, data, size);
    return real(fd, data, size, offset);
}

int fsync(int fd) {
    static int (*real)(int);
    if (real == NULL) {
        real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    }
    Stall(fd, NULL, 0);
    return real(fd);
}

int fdatasync(int fd) {
    static int (*real)(int);
    if (real == NULL) {
        real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    }
    Stall(fd, NULL, 0);
    return real(fd);
}
