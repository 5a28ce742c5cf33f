/* Loaded into the recorder's Wine process with LD_PRELOAD: while the file
 * "unplugged" beside this library exists, ALSA's capture devices behave as an
 * unplugged USB device does. Opening one fails with -ENODEV; a handle that
 * meets the loss is dead for good (its state is "disconnected", reads fail),
 * as the kernel's handle of a removed device is; once the file is gone, new
 * handles work again. Playback is left alone. A file that says "listed"
 * unplugs the device just after Wine has listed it: a process's first capture
 * open, Wine's look at its devices, is let through. */
#include "preload.h"

#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef struct snd_pcm snd_pcm_t;
typedef long snd_pcm_sframes_t;
typedef unsigned long snd_pcm_uframes_t;

enum { STREAM_CAPTURE = 1, STATE_DISCONNECTED = 8, MAX_HANDLES = 64 };

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static snd_pcm_t* capture[MAX_HANDLES];
static snd_pcm_t* dead[MAX_HANDLES];

static void* Real(const char* name) {
    return Private("libasound.so.2", name);
}

static int Unplugged(void) {
    return Beside("unplugged");
}

static int Listed(void) {
    char said[7] = "";
    char path[4096];
    FILE* control = fopen(BesideLibrary("unplugged", path, sizeof path), "r");
    if (control) {
        fread(said, 1, sizeof said - 1, control);
        fclose(control);
    }
    return strcmp(said, "listed") == 0;
}

static int Find(snd_pcm_t** table, snd_pcm_t* pcm) {
    for (int n = 0; n < MAX_HANDLES; n++) {
        if (table[n] == pcm) {
            return n;
        }
    }
    return -1;
}

static void Put(snd_pcm_t** table, snd_pcm_t* pcm) {
    const int free = Find(table, NULL);
    if (free >= 0) {
        table[free] = pcm;
    }
}

/* A capture handle that is dead now or has just met the loss. */
static int Dead(snd_pcm_t* pcm) {
    pthread_mutex_lock(&lock);
    int result = Find(dead, pcm) >= 0;
    if (!result && Find(capture, pcm) >= 0 && Unplugged()) {
        Put(dead, pcm);
        result = 1;
    }
    pthread_mutex_unlock(&lock);
    return result;
}

int snd_pcm_open(snd_pcm_t** pcm, const char* name, int stream, int mode) {
    static int (*next)(snd_pcm_t**, const char*, int, int);
    if (!next) {
        next = (int (*)(snd_pcm_t**, const char*, int, int))Real("snd_pcm_open");
    }
    static int opens;
    if (stream == STREAM_CAPTURE) {
        pthread_mutex_lock(&lock);
        const int first = opens++ == 0;
        pthread_mutex_unlock(&lock);
        if (Unplugged() && !(first && Listed())) {
            return -ENODEV;
        }
    }
    const int result = next(pcm, name, stream, mode);
    if (result == 0 && stream == STREAM_CAPTURE) {
        pthread_mutex_lock(&lock);
        Put(capture, *pcm);
        pthread_mutex_unlock(&lock);
    }
    return result;
}

int snd_pcm_state(snd_pcm_t* pcm) {
    static int (*next)(snd_pcm_t*);
    if (!next) {
        next = (int (*)(snd_pcm_t*))Real("snd_pcm_state");
    }
    return Dead(pcm) ? STATE_DISCONNECTED : next(pcm);
}

int snd_pcm_close(snd_pcm_t* pcm) {
    static int (*next)(snd_pcm_t*);
    if (!next) {
        next = (int (*)(snd_pcm_t*))Real("snd_pcm_close");
    }
    pthread_mutex_lock(&lock);
    for (snd_pcm_t** table = capture; table; table = table == capture ? dead : NULL) {
        const int n = Find(table, pcm);
        if (n >= 0) {
            table[n] = NULL;
        }
    }
    pthread_mutex_unlock(&lock);
    return next(pcm);
}

snd_pcm_sframes_t snd_pcm_readi(snd_pcm_t* pcm, void* buffer, snd_pcm_uframes_t frames) {
    static snd_pcm_sframes_t (*next)(snd_pcm_t*, void*, snd_pcm_uframes_t);
    if (!next) {
        next = (snd_pcm_sframes_t(*)(snd_pcm_t*, void*, snd_pcm_uframes_t))Real("snd_pcm_readi");
    }
    return Dead(pcm) ? -ENODEV : next(pcm, buffer, frames);
}
