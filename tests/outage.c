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
 * library's reach: that goes through even while the folder is gone. */
#include "preload.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/uio.h>

enum { MOST_FOLDERS = 16, MOST_FILES = 4096, CLUSTER = 4096 };

/* The archives' folders, by device and inode, asked with the 64-bit calls:
 * on the 32-bit side the plain ones fail on large inodes. Added under the
 * lock, read without it: an entry is whole before the count takes it in. */
static struct {
    dev_t device;
    ino64_t inode;
} folders[MOST_FOLDERS];
static int folderCount;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

/* The descriptors that met the lost folder, until they are closed. */
static char dead[MOST_FILES];
/* Whether the folder is gone, as last seen: its descriptors die as it goes. */
static int lostSeen;

/* The calls this library stands in front of, found once: before the first
 * call, or on it if it comes before this library's constructor. */
static struct {
    ssize_t (*read)(int, void*, size_t);
    ssize_t (*pread)(int, void*, size_t, off_t);
    ssize_t (*pread64)(int, void*, size_t, off64_t);
    ssize_t (*write)(int, const void*, size_t);
    ssize_t (*pwrite)(int, const void*, size_t, off_t);
    ssize_t (*pwrite64)(int, const void*, size_t, off64_t);
    ssize_t (*writev)(int, const struct iovec*, int);
    int (*fsync)(int);
    int (*fdatasync)(int);
    int (*ftruncate)(int, off_t);
    int (*ftruncate64)(int, off64_t);
    int (*close)(int);
    int (*dup2)(int, int);
    int (*open)(const char*, int, ...);
    int (*open64)(const char*, int, ...);
    int (*openat)(int, const char*, int, ...);
    int (*openat64)(int, const char*, int, ...);
    DIR* (*opendir)(const char*);
    struct dirent* (*readdir)(DIR*);
    struct dirent64* (*readdir64)(DIR*);
    /* Wine's own: stat, lstat and fstatat on the 64-bit side, their 64-bit
     * time forms on the 32-bit side. */
    int (*stat)(const char*, void*);
    int (*lstat)(const char*, void*);
    int (*fstatat)(int, const char*, void*, int);
} real;

__attribute__((constructor)) static void FindRealCalls(void) {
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

static int Known(void) {
    return __atomic_load_n(&folderCount, __ATOMIC_ACQUIRE);
}

static int IsFolder(dev_t device, ino64_t inode) {
    const int count = Known();
    for (int n = 0; n < count; n++) {
        if (folders[n].device == device && folders[n].inode == inode) {
            return 1;
        }
    }
    return 0;
}

static int OnFolderDevice(dev_t device) {
    const int count = Known();
    for (int n = 0; n < count; n++) {
        if (folders[n].device == device) {
            return 1;
        }
    }
    return 0;
}

/* Whether `path` is an archives' folder or names something in one (which
 * need not exist). */
static int PathInFolder(const char* path) {
    struct stat64 found;
    if (stat64(path, &found) == 0 && S_ISDIR(found.st_mode) &&
        IsFolder(found.st_dev, found.st_ino)) {
        return 1;
    }
    char parent[PATH_MAX];
    size_t length = strlen(path);
    if (length == 0 || length >= sizeof parent) {
        return 0;
    }
    memcpy(parent, path, length + 1);
    while (length > 1 && parent[length - 1] == '/') {
        parent[--length] = '\0';
    }
    char* slash = strrchr(parent, '/');
    if (slash == NULL) {
        strcpy(parent, ".");
    } else {
        slash[slash == parent ? 1 : 0] = '\0';
    }
    return stat64(parent, &found) == 0 && IsFolder(found.st_dev, found.st_ino);
}

/* The same for a path taken relative to the folder `at` (openat, fstatat). */
static int PathAtInFolder(int at, const char* path) {
    if (path[0] == '/' || at == AT_FDCWD) {
        return PathInFolder(path);
    }
    char whole[PATH_MAX];
    return snprintf(whole, sizeof whole, "/proc/self/fd/%d/%s", at, path) < (int)sizeof whole &&
           PathInFolder(whole);
}

/* The path the descriptor was opened at, as it stands now; "" if none. */
static const char* FdPath(int fd, char* path, size_t size) {
    char link[32];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t got = readlink(link, path, size - 1);
    path[got > 0 ? got : 0] = '\0';
    const char* deleted = " (deleted)";
    const size_t length = strlen(path), tail = strlen(deleted);
    if (length > tail && strcmp(path + length - tail, deleted) == 0) {
        path[length - tail] = '\0';
    }
    return path;
}

/* Whether the descriptor is of a file in an archives' folder. Anything but
 * a file or folder (the pipes to Wine's server among them) is passed over at
 * once. */
static int FdInFolder(int fd) {
    struct stat64 file;
    if (fd < 0 || fstat64(fd, &file) != 0 || !(S_ISREG(file.st_mode) || S_ISDIR(file.st_mode)) ||
        !OnFolderDevice(file.st_dev)) {
        return 0;
    }
    char path[PATH_MAX];
    return FdPath(fd, path, sizeof path)[0] == '/' && PathInFolder(path);
}

/* The folder of the archive `fd`, when `data` is a WAV header the recorder
 * writes to it or has read from it, is an archives' folder from now on. The
 * process is asked only then: Wine gives it the program's command line only
 * once it has started. */
static void NoteArchive(int fd, const void* data, size_t size) {
    if (data == NULL || size != 44 || memcmp(data, "RIFF", 4) != 0 || !IsRecorder()) {
        return;
    }
    char path[PATH_MAX];
    char* slash = strrchr(FdPath(fd, path, sizeof path), '/');
    struct stat64 folder;
    if (slash == NULL || path[0] != '/') {
        return;
    }
    slash[slash == path ? 1 : 0] = '\0';
    if (stat64(path, &folder) != 0) {
        return;
    }
    pthread_mutex_lock(&lock);
    const int count = folderCount;
    if (!IsFolder(folder.st_dev, folder.st_ino) && count < MOST_FOLDERS) {
        folders[count].device = folder.st_dev;
        folders[count].inode = folder.st_ino;
        __atomic_store_n(&folderCount, count + 1, __ATOMIC_RELEASE);
    }
    pthread_mutex_unlock(&lock);
}

static int Dead(int fd) {
    return fd >= 0 && fd < MOST_FILES && dead[fd];
}

static void Kill(int fd) {
    if (fd >= 0 && fd < MOST_FILES) {
        dead[fd] = 1;
    }
}

static void Revive(int fd) {
    if (fd >= 0 && fd < MOST_FILES) {
        dead[fd] = 0;
    }
}

/* Whether the folder is gone now. As it goes, every descriptor of a file in
 * it dies, used during the outage or not. */
static int Lost(void) {
    const int lost = Beside("outage-lost");
    if (!lost) {
        __atomic_store_n(&lostSeen, 0, __ATOMIC_RELAXED);
    } else if (!__atomic_exchange_n(&lostSeen, 1, __ATOMIC_RELAXED)) {
        DIR* fds = real.opendir("/proc/self/fd");
        for (struct dirent* entry; fds && (entry = readdir(fds)) != NULL;) {
            const int fd = atoi(entry->d_name);
            if (entry->d_name[0] != '.' && fd != dirfd(fds) && FdInFolder(fd)) {
                Kill(fd);
            }
        }
        if (fds) {
            closedir(fds);
        }
    }
    return lost;
}

/* What an outage makes of a call on the descriptor: the errno it fails
 * with, or 0 to let it go through. `full` is that of a write. */
static int FailureOf(int fd, int full) {
    if (Dead(fd)) {
        return EIO;
    }
    struct stat64 file;
    if (fstat64(fd, &file) != 0 || !S_ISREG(file.st_mode) || !OnFolderDevice(file.st_dev)) {
        return 0;
    }
    if (Lost()) {
        if (!Dead(fd) && !FdInFolder(fd)) {
            return 0;
        }
        Kill(fd);
        return EIO;
    }
    return full && Beside("outage-full") && FdInFolder(fd) ? ENOSPC : 0;
}

/* The same, leaving errno as it was: the call may go through. */
static int Outage(int fd, int full) {
    if (!Known() || fd < 0) {
        return 0;
    }
    const int saved = errno;
    const int failure = FailureOf(fd, full);
    errno = saved;
    return failure;
}

/* How many of `size` bytes written at `offset` (-1: where the descriptor
 * stands) fit in the room the file has on the full disk. */
static size_t Room(int fd, off64_t offset, size_t size) {
    struct stat64 file;
    if (fstat64(fd, &file) != 0) {
        return 0;
    }
    if (offset < 0) {
        offset = (fcntl(fd, F_GETFL) & O_APPEND) ? file.st_size : lseek64(fd, 0, SEEK_CUR);
    }
    const off64_t room = (file.st_size + CLUSTER - 1) / CLUSTER * CLUSTER;
    if (offset < 0 || offset >= room) {
        return 0;
    }
    return (size_t)(room - offset) < size ? (size_t)(room - offset) : size;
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

/* Whether an entry of the folder listed is a gone archives' folder: Wine
 * looks for a name in the listing of its folder when it cannot find it
 * directly, and creates a file it does not find. */
static int Hidden(DIR* listed, ino64_t inode) {
    const int count = Known();
    for (int n = 0; n < count; n++) {
        struct stat64 folder;
        if (folders[n].inode == inode) {
            const int saved = errno;
            const int hidden = fstat64(dirfd(listed), &folder) == 0 &&
                               folder.st_dev == folders[n].device && Lost();
            errno = saved;
            return hidden;
        }
    }
    return 0;
}

struct dirent* readdir(DIR* listed) {
    FindRealCalls();
    struct dirent* entry;
    while ((entry = real.readdir(listed)) != NULL && Hidden(listed, entry->d_ino)) {
    }
    return entry;
}

struct dirent64* readdir64(DIR* listed) {
    FindRealCalls();
    struct dirent64* entry;
    while ((entry = real.readdir64(listed)) != NULL && Hidden(listed, entry->d_ino)) {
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
