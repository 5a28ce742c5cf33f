/* Loaded into a test's Wine processes with LD_PRELOAD: the disk of the
 * recorder's archive goes away, as a USB disk pulled from its hub or a share
 * whose server restarts does, or fills up. The archive's folder is that of
 * the files whose WAV header the recorder writes, or reads as it takes up an
 * archive; it is the recorder's process alone that meets the outage, and the
 * test sees the folder as it is.
 *
 * While the file "outage-lost" beside this library exists, the folder is
 * gone: writes, flushes and truncations of its files fail with EIO; the
 * folder and every path in it cannot be found (ENOENT) by open, opendir or
 * the stat calls, and the folder is left out of its parent's listing, which
 * is where Wine looks a path up before its server opens the file. Every
 * descriptor of a file in the folder dies as the folder goes, and stays dead
 * until it is closed, the folder back or not, as a Windows handle on a
 * removed disk does.
 *
 * While "outage-full" exists, its disk is full: a write to a file in the
 * folder goes through as far as the room the file already has on the disk
 * (its length rounded up to a cluster of 4 KiB), which makes the first write
 * that needs more a short one, and fails with ENOSPC beyond it. Flushes go
 * through.
 *
 * Wine's server truncates a file for the program (SetEndOfFile), out of this
 * library's reach: that goes through even while the folder is gone.
 *
 * Which files an outage reaches is told in
 * tests/preload/disk_outage_folder.c. */
#include "disk_outage.h"

#include <errno.h>
#include <stdarg.h>

/* Found once: before the first call, or on it if it comes before this
 * library's constructor. */
struct RealCalls real;

__attribute__((constructor)) void FindRealCalls(void) {
    if (__atomic_load_n(&real.write, __ATOMIC_ACQUIRE)) {
        return;
    }
    real.read = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    real.pread = (ssize_t(*)(int, void*, size_t, off_t))dlsym(RTLD_NEXT, "pread");
    real.pread64 = (ssize_t(*)(int, void*, size_t, off64_t))dlsym(RTLD_NEXT, "pread64");
    real.pwrite = (ssize_t(*)(int, const void*, size_t, off_t))dlsym(RTLD_NEXT, "pwrite");
    real.pwrite64 = (ssize_t(*)(int, const void*, size_t, off64_t))dlsym(RTLD_NEXT, "pwrite64");
    real.writev = (ssize_t(*)(int, const struct iovec*, int))dlsym(RTLD_NEXT, "writev");
    real.fsync = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    real.fdatasync = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    real.ftruncate = (int (*)(int, off_t))dlsym(RTLD_NEXT, "ftruncate");
    real.ftruncate64 = (int (*)(int, off64_t))dlsym(RTLD_NEXT, "ftruncate64");
    real.close = (int (*)(int))dlsym(RTLD_NEXT, "close");
    real.dup2 = (int (*)(int, int))dlsym(RTLD_NEXT, "dup2");
    real.open = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
    real.open64 = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open64");
    real.openat = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat");
    real.openat64 = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat64");
    real.opendir = (DIR * (*)(const char*)) dlsym(RTLD_NEXT, "opendir");
    real.readdir = (struct dirent * (*)(DIR*)) dlsym(RTLD_NEXT, "readdir");
    real.readdir64 = (struct dirent64 * (*)(DIR*)) dlsym(RTLD_NEXT, "readdir64");
#if defined(__LP64__)
    real.stat = (int (*)(const char*, void*))dlsym(RTLD_NEXT, "stat");
    real.lstat = (int (*)(const char*, void*))dlsym(RTLD_NEXT, "lstat");
    real.fstatat = (int (*)(int, const char*, void*, int))dlsym(RTLD_NEXT, "fstatat");
#else
    real.stat = (int (*)(const char*, void*))dlsym(RTLD_NEXT, "__stat64_time64");
    real.lstat = (int (*)(const char*, void*))dlsym(RTLD_NEXT, "__lstat64_time64");
    real.fstatat = (int (*)(int, const char*, void*, int))dlsym(RTLD_NEXT, "__fstatat64_time64");
#endif
    /* Last: it says that all are found. */
    __atomic_store_n(&real.write, (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write"),
                     __ATOMIC_RELEASE);
}

/* Says how much of a write of `size` bytes at `offset` goes through: all of
 * it, part of it on a full disk, or -1 with errno set. */
static ssize_t Allowed(int fd, const void* data, size_t size, off64_t offset) {
    FindRealCalls();
    const int saved = errno;
    NoteArchive(fd, data, size);
    const int failure = Outage(fd, 1);
    const size_t room = failure == ENOSPC ? Room(fd, offset, size) : size;
    errno = saved;
    if (failure == EIO || (failure == ENOSPC && room == 0)) {
        errno = failure;
        return -1;
    }
    return (ssize_t)room;
}

/* A read that got a WAV header may be the recorder's of an archive it
 * takes up. Every other read passes at once: Wine reads its server's every
 * reply. */
static ssize_t Read(int fd, void* data, ssize_t got) {
    if (got == 44 && memcmp(data, "RIFF", 4) == 0) {
        const int saved = errno;
        NoteArchive(fd, data, 44);
        errno = saved;
    }
    return got;
}

ssize_t read(int fd, void* data, size_t size) {
    FindRealCalls();
    return Read(fd, data, real.read(fd, data, size));
}

ssize_t pread(int fd, void* data, size_t size, off_t offset) {
    FindRealCalls();
    return Read(fd, data, real.pread(fd, data, size, offset));
}

ssize_t pread64(int fd, void* data, size_t size, off64_t offset) {
    FindRealCalls();
    return Read(fd, data, real.pread64(fd, data, size, offset));
}

ssize_t write(int fd, const void* data, size_t size) {
    const ssize_t allowed = Allowed(fd, data, size, -1);
    return allowed < 0 ? -1 : real.write(fd, data, (size_t)allowed);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    const ssize_t allowed = Allowed(fd, data, size, offset);
    return allowed < 0 ? -1 : real.pwrite(fd, data, (size_t)allowed, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    const ssize_t allowed = Allowed(fd, data, size, offset);
    return allowed < 0 ? -1 : real.pwrite64(fd, data, (size_t)allowed, offset);
}

/* Whole or not at all: Wine gathers only its requests to its server. */
ssize_t writev(int fd, const struct iovec* parts, int count) {
    FindRealCalls();
    size_t size = 0;
    for (int n = 0; n < count; n++) {
        size += parts[n].iov_len;
    }
    const int saved = errno;
    const int failure = Outage(fd, 1);
    const size_t room = failure == ENOSPC ? Room(fd, -1, size) : size;
    errno = saved;
    if (failure == EIO || room < size) {
        errno = failure;
        return -1;
    }
    return real.writev(fd, parts, count);
}

/* A flush or truncation: only the lost folder fails it. */
static int Fails(int fd) {
    FindRealCalls();
    const int failure = Outage(fd, 0);
    if (failure != 0) {
        errno = failure;
    }
    return failure != 0;
}

int fsync(int fd) {
    return Fails(fd) ? -1 : real.fsync(fd);
}

int fdatasync(int fd) {
    return Fails(fd) ? -1 : real.fdatasync(fd);
}

int ftruncate(int fd, off_t length) {
    return Fails(fd) ? -1 : real.ftruncate(fd, length);
}

int ftruncate64(int fd, off64_t length) {
    return Fails(fd) ? -1 : real.ftruncate64(fd, length);
}

int close(int fd) {
    FindRealCalls();
    Revive(fd);
    return real.close(fd);
}

int dup2(int from, int to) {
    FindRealCalls();
    if (from != to) {
        Revive(to);
    }
    return real.dup2(from, to);
}

/* Whether looking up `path` (relative to the folder `at`) is to fail, the
 * folder being gone. */
static int Missing(int at, const char* path) {
    FindRealCalls();
    if (!Known() || path == NULL || path[0] == '\0') {
        return 0;
    }
    const int saved = errno;
    const int missing = Lost() && PathAtInFolder(at, path);
    errno = missing ? ENOENT : saved;
    return missing;
}

/* A descriptor opened anew starts alive, whatever closed the last of its
 * number. */
static int Opened(int fd) {
    Revive(fd);
    return fd;
}

static mode_t ModeOf(int flags, va_list arguments) {
    const int made = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
    return made ? (mode_t)va_arg(arguments, int) : 0;
}

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return Missing(AT_FDCWD, path) ? -1 : Opened(real.open(path, flags, mode));
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return Missing(AT_FDCWD, path) ? -1 : Opened(real.open64(path, flags, mode));
}

int openat(int at, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return Missing(at, path) ? -1 : Opened(real.openat(at, path, flags, mode));
}

int openat64(int at, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return Missing(at, path) ? -1 : Opened(real.openat64(at, path, flags, mode));
}

DIR* opendir(const char* path) {
    return Missing(AT_FDCWD, path) ? NULL : real.opendir(path);
}

struct dirent* readdir(DIR* listed) {
    FindRealCalls();
    struct dirent* entry;
    while ((entry = real.readdir(listed)) != NULL && LostFolderEntry(dirfd(listed), entry->d_ino)) {
    }
    return entry;
}

struct dirent64* readdir64(DIR* listed) {
    FindRealCalls();
    struct dirent64* entry;
    while ((entry = real.readdir64(listed)) != NULL &&
           LostFolderEntry(dirfd(listed), entry->d_ino)) {
    }
    return entry;
}

#if defined(__LP64__)
int stat(const char* path, struct stat* found) {
    return Missing(AT_FDCWD, path) ? -1 : real.stat(path, found);
}

int lstat(const char* path, struct stat* found) {
    return Missing(AT_FDCWD, path) ? -1 : real.lstat(path, found);
}

int fstatat(int at, const char* path, struct stat* found, int flags) {
    return Missing(at, path) ? -1 : real.fstatat(at, path, found, flags);
}
#else
/* glibc's stat calls with 64-bit times, which Wine's 32-bit side calls;
 * their record is passed through untouched. */
int __stat64_time64(const char* path, void* found) {
    return Missing(AT_FDCWD, path) ? -1 : real.stat(path, found);
}

int __lstat64_time64(const char* path, void* found) {
    return Missing(AT_FDCWD, path) ? -1 : real.lstat(path, found);
}

int __fstatat64_time64(int at, const char* path, void* found, int flags) {
    return Missing(at, path) ? -1 : real.fstatat(at, path, found, flags);
}
#endif
