/* Which files an outage of the outage library (tests/preload/disk_outage.c)
 * reaches: the archives' folders (never the one on this PC's own disk where
 * audio waits for them), the descriptors of files in them, which die as the
 * folder goes, and what the outage makes of a call on one. */
#include "disk_outage.h"

#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>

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

int Known(void) {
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
int PathAtInFolder(int at, const char* path) {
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

/* The process is asked whether it is the recorder only once a header comes:
 * Wine gives it the program's command line only once it has started. */
void NoteArchive(int fd, const void* data, size_t size) {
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
    /* Where audio waits for the archive, on this PC's own disk: it stays. */
    const size_t length = strlen(path);
    const size_t local = sizeof "/AppData/Local/Harkwell" - 1;
    if ((length >= local && strcmp(path + length - local, "/AppData/Local/Harkwell") == 0) ||
        stat64(path, &folder) != 0) {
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

void Revive(int fd) {
    if (fd >= 0 && fd < MOST_FILES) {
        dead[fd] = 0;
    }
}

/* Whether the folder is gone now. As it goes, every descriptor of a file in
 * it dies, used during the outage or not. */
int Lost(void) {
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
int Outage(int fd, int full) {
    if (!Known() || fd < 0) {
        return 0;
    }
    const int saved = errno;
    const int failure = FailureOf(fd, full);
    errno = saved;
    return failure;
}

size_t Room(int fd, off64_t offset, size_t size) {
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

/* Wine looks for a name in the listing of its folder when it cannot find it
 * directly, and creates a file it does not find: a gone folder is left out. */
int LostFolderEntry(int listed, ino64_t inode) {
    const int count = Known();
    for (int n = 0; n < count; n++) {
        struct stat64 folder;
        if (folders[n].inode == inode) {
            const int saved = errno;
            const int hidden =
                fstat64(listed, &folder) == 0 && folder.st_dev == folders[n].device && Lost();
            errno = saved;
            return hidden;
        }
    }
    return 0;
}
