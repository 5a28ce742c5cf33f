/* What the two files of the outage library (tests/preload/disk_outage.c)
 * share: the calls it stands in front of, and which files an outage reaches.
 * Hidden from the process: a library loaded before all others must stand in
 * front of no name but those it means to. */
#ifndef HARKWELL_TESTS_DISK_OUTAGE_H
#define HARKWELL_TESTS_DISK_OUTAGE_H

#include "preload.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/uio.h>

#pragma GCC visibility push(hidden)

/* The calls the library stands in front of, as the system has them. */
extern struct RealCalls {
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
/* Finds them, once. */
void FindRealCalls(void);

/* Whether any archives' folder is known yet: until then no call is one of
 * an outage. */
int Known(void);
/* The folder of the archive `fd`, when `data` is a WAV header the recorder
 * writes to it or has read from it, is an archives' folder from now on. */
void NoteArchive(int fd, const void* data, size_t size);
/* A descriptor closed, or opened anew, is alive. */
void Revive(int fd);
/* Whether the folder is gone now. */
int Lost(void);
/* Whether `path`, taken relative to the folder `at`, is an archives' folder
 * or names something in one. */
int PathAtInFolder(int at, const char* path);
/* What an outage makes of a call on the descriptor: the errno it fails
 * with, or 0 to let it go through; errno as it was. `full` is that of a
 * write. */
int Outage(int fd, int full);
/* How many of `size` bytes written at `offset` (-1: where the descriptor
 * stands) fit in the room the file has on the full disk. */
size_t Room(int fd, off64_t offset, size_t size);
/* Whether the entry `inode` of the folder listed through `listed` is an
 * archives' folder that is gone. */
int LostFolderEntry(int listed, ino64_t inode);

#pragma GCC visibility pop

#endif
