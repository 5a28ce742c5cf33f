/* What the libraries that tests preload into Wine's processes share: which
 * process is the recorder, the files beside the library that steer it, and
 * the libraries Wine loads out of RTLD_NEXT's reach. Every function is
 * inline, so that each library takes only what it uses. */
#ifndef HARKWELL_TESTS_PRELOAD_H
#define HARKWELL_TESTS_PRELOAD_H

#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

/* Whether this process runs harkwell.exe. Wine names the process after the
 * program; where it cannot (under an emulator, which shows the command line
 * the loader was started with), the program is the loader's first argument. */
static inline int IsRecorder(void) {
    static int known, recorder;
    if (!known) {
        char command[4096] = "";
        const int file = open("/proc/self/cmdline", O_RDONLY);
        if (file >= 0) {
            const ssize_t got = read(file, command, sizeof command - 1);
            command[got > 0 ? got : 0] = '\0';
            close(file);
        }
        const char* argument = command;
        for (int n = 0; n < 2 && !recorder; n++) {
            const size_t length = strlen(argument);
            recorder = length >= 12 && strcmp(argument + length - 12, "harkwell.exe") == 0;
            argument += length + 1;
            if (argument >= command + sizeof command) {
                break;
            }
        }
        known = 1;
    }
    return recorder;
}

/* The path of `name` in the folder of this library, in `path`; "" when it
 * does not fit. */
static inline const char* BesideLibrary(const char* name, char* path, size_t size) {
    Dl_info self;
    path[0] = '\0';
    if (dladdr((void*)BesideLibrary, &self) && self.dli_fname &&
        strlen(self.dli_fname) + strlen(name) < size) {
        strcpy(path, self.dli_fname);
        char* slash = strrchr(path, '/');
        strcpy(slash ? slash + 1 : path, name);
    }
    return path;
}

/* Whether the file `name` beside this library exists. */
static inline int Beside(const char* name) {
    char path[4096];
    return BesideLibrary(name, path, sizeof path)[0] && access(path, F_OK) == 0;
}

/* The text of the file `name` beside this library, in `text`; false, and
 * "", if there is no such file. */
static inline int ReadBeside(const char* name, char* text, size_t size) {
    char path[4096];
    text[0] = '\0';
    const int file = open(BesideLibrary(name, path, sizeof path), O_RDONLY);
    if (file < 0) {
        return 0;
    }
    const ssize_t got = read(file, text, size - 1);
    text[got > 0 ? got : 0] = '\0';
    close(file);
    return 1;
}

/* `name` in the shared library `library`, which Wine loads privately, out of
 * RTLD_NEXT's reach. Each of our libraries looks into one such library, whose
 * handle is kept. */
static inline void* Private(const char* library, const char* name) {
    static void* loaded;
    if (!loaded) {
        loaded = dlopen(library, RTLD_NOW);
    }
    return loaded ? dlsym(loaded, name) : NULL;
}

#endif
