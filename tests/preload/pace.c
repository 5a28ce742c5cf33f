/* Loaded into the recorder's Wine process with LD_PRELOAD: ALSA's capture
 * devices deliver no faster than real time. The test run's null device
 * delivers at once, as fast as it is read; paced, the time a recording lasts
 * is the audio it holds, as with a real device. A device opened while the
 * file "tone" beside this library exists plays a tone known frame for frame
 * (PaceTone), where the null device would give silence: 16-bit stereo only.
 * While the file "hour-click" exists instead, it plays silence with one
 * click at the frame captured at each whole hour of local time, on the wall
 * clock as the recorder's process reads it, so that a test finds in the
 * archive the very sample of the hour. HARKWELL_PACE_SPEED, or the number in
 * the file "pace-speed", makes it deliver that many times faster; a speed
 * of 1.001 is a device whose clock runs 1000 ppm fast. */
#include "preload.h"

#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef struct snd_pcm snd_pcm_t;
typedef struct snd_pcm_hw_params snd_pcm_hw_params_t;
typedef long snd_pcm_sframes_t;
typedef unsigned long snd_pcm_uframes_t;

enum { MAX_HANDLES = 64, FORMAT_S16_LE = 2 };

/* Each handle read from: its rate, when its first read came, and the frames
 * it has delivered since. */
static struct {
    snd_pcm_t* pcm;
    unsigned rate;
    int tone;
    int click;
    double speed;
    double started;
    uint64_t frames;
    double nextHour;
} paced[MAX_HANDLES];
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

static void* Real(const char* name) {
    return Private("libasound.so.2", name);
}

/* Frame n of the tone: a triangle of 100 frames, the right channel at half
 * the left's swing and opposite, in whole numbers, so that a test computes
 * the very same samples. */
static void PaceTone(uint64_t n, int16_t frame[2]) {
    const int step = (int)(n % 100);
    const int v = (step < 50 ? step : 100 - step) * 400 - 10000;
    frame[0] = (int16_t)v;
    frame[1] = (int16_t)(-v / 2);
}

/* How many times real time the device delivers: the file's, a device's own
 * clock off the PC's; HARKWELL_PACE_SPEED, to measure hours of audio in
 * minutes once; 1 otherwise. */
static double Speed(void) {
    char text[32];
    if (ReadBeside("pace-speed", text, sizeof text) && atof(text) > 0) {
        return atof(text);
    }
    const char* speed = getenv("HARKWELL_PACE_SPEED");
    return speed != NULL && atof(speed) > 0 ? atof(speed) : 1;
}

/* The local wall clock, in seconds: UTC and its offset now. */
static double LocalWall(void) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local;
    const time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    return (double)now.tv_sec + (double)local.tm_gmtoff + now.tv_nsec / 1e9;
}

static double Now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

/* The first whole hour after `wall`, in seconds. */
static double NextHour(double wall) {
    return (double)(((int64_t)wall / 3600 + 1) * 3600);
}

static int Slot(snd_pcm_t* pcm) {
    int free = -1;
    for (int n = 0; n < MAX_HANDLES; n++) {
        if (paced[n].pcm == pcm) {
            return n;
        }
        if (free < 0 && paced[n].pcm == NULL) {
            free = n;
        }
    }
    if (free >= 0) {
        paced[free].pcm = pcm;
        paced[free].rate = 0;
        paced[free].frames = 0;
    }
    return free;
}

int snd_pcm_hw_params(snd_pcm_t* pcm, snd_pcm_hw_params_t* params) {
    int (*next)(snd_pcm_t*, snd_pcm_hw_params_t*) = Real("snd_pcm_hw_params");
    int (*getRate)(const snd_pcm_hw_params_t*, unsigned*, int*) =
        Real("snd_pcm_hw_params_get_rate");
    int (*getFormat)(const snd_pcm_hw_params_t*, int*) = Real("snd_pcm_hw_params_get_format");
    int (*getChannels)(const snd_pcm_hw_params_t*, unsigned*) =
        Real("snd_pcm_hw_params_get_channels");
    const int result = next(pcm, params);
    unsigned rate = 0;
    unsigned channels = 0;
    int direction = 0;
    int format = -1;
    if (result == 0 && getRate(params, &rate, &direction) == 0) {
        const int stereo = getFormat(params, &format) == 0 && format == FORMAT_S16_LE &&
                           getChannels(params, &channels) == 0 && channels == 2;
        const double speed = Speed();
        pthread_mutex_lock(&lock);
        const int n = Slot(pcm);
        if (n >= 0) {
            paced[n].rate = rate;
            paced[n].tone = stereo && Beside("tone");
            paced[n].click = stereo && Beside("hour-click");
            paced[n].speed = speed;
            paced[n].frames = 0;
        }
        pthread_mutex_unlock(&lock);
    }
    return result;
}

int snd_pcm_close(snd_pcm_t* pcm) {
    int (*next)(snd_pcm_t*) = Real("snd_pcm_close");
    pthread_mutex_lock(&lock);
    for (int n = 0; n < MAX_HANDLES; n++) {
        if (paced[n].pcm == pcm) {
            paced[n].pcm = NULL;
        }
    }
    pthread_mutex_unlock(&lock);
    return next(pcm);
}

snd_pcm_sframes_t snd_pcm_readi(snd_pcm_t* pcm, void* buffer, snd_pcm_uframes_t frames) {
    snd_pcm_sframes_t (*next)(snd_pcm_t*, void*, snd_pcm_uframes_t) = Real("snd_pcm_readi");
    const snd_pcm_sframes_t got = next(pcm, buffer, frames);
    if (got <= 0) {
        return got;
    }
    double due = 0;
    pthread_mutex_lock(&lock);
    const int n = Slot(pcm);
    if (n >= 0 && paced[n].rate > 0) {
        const double rate = paced[n].rate * paced[n].speed;
        if (paced[n].frames == 0) {
            paced[n].started = Now();
            paced[n].nextHour = NextHour(LocalWall());
        }
        for (snd_pcm_sframes_t f = 0; paced[n].tone && f < got; f++) {
            PaceTone(paced[n].frames + (uint64_t)f, (int16_t*)buffer + 2 * f);
        }
        // Each frame is captured on the device's own clock; the wall clock
        // is read as it stands now, after any step.
        const double wallLessNow = LocalWall() - Now();
        for (snd_pcm_sframes_t f = 0; paced[n].click && f < got; f++) {
            int16_t* frame = (int16_t*)buffer + 2 * f;
            const double captured =
                paced[n].started + (double)(paced[n].frames + (uint64_t)f) / rate + wallLessNow;
            const int click = captured >= paced[n].nextHour;
            frame[0] = frame[1] = click ? 20000 : 0;
            if (click) {
                paced[n].nextHour = NextHour(captured);
            }
        }
        paced[n].frames += (uint64_t)got;
        due = paced[n].started + (double)paced[n].frames / rate;
    }
    pthread_mutex_unlock(&lock);
    const double wait = due - Now();
    if (wait > 0) {
        const struct timespec pause = {(time_t)wait, (long)((wait - (time_t)wait) * 1e9)};
        nanosleep(&pause, NULL);
    }
    return got;
}
