#include "capture.h"

#include <mmsystem.h>

#include <cstring>

HWND gRecorderWindow;
HINSTANCE gInstance;
StereoBlock gWorkBlock;

namespace {

constexpr int BUFFER_COUNT = 4;

WAVEFORMATEX gFormat;
HWAVEIN gDevice;
// Storage n and header n belong together; header n carries tag n + 1.
StereoBlock gStorage[BUFFER_COUNT];
WAVEHDR gHeader[BUFFER_COUNT];

GapReport gGaps;
// A buffer whose requeue failed is out of the ring until the next start.
bool gOut[BUFFER_COUNT];
// The ring ran dry after buffer n was filled, until gDryEnd[n]; how long is
// known once n's message, and with it the time n was filled, is handled.
bool gDryAfter[BUFFER_COUNT];
DWORD gDryEnd[BUFFER_COUNT];

// On the driver's thread: it only posts, so nothing here needs a lock. Every
// buffer is posted, full or not; the window decides what a short one means.
void CALLBACK CaptureCallback(HWAVEIN, UINT message, DWORD_PTR, DWORD_PTR param1, DWORD_PTR) {
    if (message == WIM_DATA) {
        const WAVEHDR* header = reinterpret_cast<const WAVEHDR*>(param1);
        PostMessageA(gRecorderWindow, WM_USER, BLOCK_READY_MARK,
                     static_cast<LPARAM>(header->dwUser));
    }
}

// The driver sets the flags on its own thread.
bool AtDevice(int n) {
    return (static_cast<volatile DWORD&>(gHeader[n].dwFlags) & WHDR_INQUEUE) != 0;
}

bool RingIsDry() {
    for (int n = 0; n < BUFFER_COUNT; n++) {
        if (AtDevice(n)) {
            return false;
        }
    }
    return true;
}

bool DryPeriodOpen() {
    for (bool awaited : gDryAfter) {
        if (awaited) {
            return true;
        }
    }
    return false;
}

// Buffer n has just gone back to a device that had none: the ring ran dry
// when the buffer filled last before it, the one before n in the ring, did.
void NoteDryRing(int n) {
    int last = n;
    do {
        last = (last + BUFFER_COUNT - 1) % BUFFER_COUNT;
    } while (gOut[last] && last != n);
    // Running dry again before the first dry spell is measured is the same
    // hold-up, not another gap.
    if (!DryPeriodOpen()) {
        gGaps.gaps++;
    }
    gDryAfter[last] = true;
    gDryEnd[last] = GetTickCount();
}

void NoteLostAudio(DWORD bytes) {
    gGaps.gaps++;
    gGaps.measured++;
    gGaps.lostMs += static_cast<uint32_t>(uint64_t{bytes} * 1000 / gFormat.nAvgBytesPerSec);
}

} // namespace

int StartCapture(int deviceIndex, uint32_t rate) {
    memset(&gFormat, 0, sizeof gFormat);
    memset(gHeader, 0, sizeof gHeader);
    gGaps = {};
    memset(gOut, 0, sizeof gOut);
    memset(gDryAfter, 0, sizeof gDryAfter);
    gFormat.wFormatTag = WAVE_FORMAT_PCM;
    gFormat.nChannels = 2;
    gFormat.nSamplesPerSec = rate;
    gFormat.nAvgBytesPerSec = rate * 4;
    gFormat.nBlockAlign = 4;
    gFormat.wBitsPerSample = 16;

    // Every step is tried even after one has failed; the results are judged
    // together at the end. -1 (nothing selected) is the wave mapper.
    MMRESULT failed = waveInOpen(&gDevice, static_cast<UINT>(deviceIndex), &gFormat,
                                 reinterpret_cast<DWORD_PTR>(CaptureCallback),
                                 reinterpret_cast<DWORD_PTR>(gInstance), CALLBACK_FUNCTION);
    for (int n = 0; n < BUFFER_COUNT; n++) {
        gHeader[n].lpData = reinterpret_cast<LPSTR>(&gStorage[n]);
        gHeader[n].dwBufferLength = sizeof(StereoBlock);
        gHeader[n].dwUser = static_cast<DWORD_PTR>(n + 1);
    }
    for (WAVEHDR& header : gHeader) {
        failed |= waveInPrepareHeader(gDevice, &header, sizeof header);
    }
    for (WAVEHDR& header : gHeader) {
        failed |= waveInAddBuffer(gDevice, &header, sizeof header);
    }
    failed |= waveInStart(gDevice);
    return failed != MMSYSERR_NOERROR ? 1 : 0;
}

int RequeueBuffer(LPARAM tag, DWORD postedAt) {
    if (tag < 1 || tag > BUFFER_COUNT) {
        return CAPTURE_NOTHING;
    }
    const int n = static_cast<int>(tag - 1);
    // A buffer still at the device has no message of its own waiting.
    if (AtDevice(n) || gOut[n]) {
        return CAPTURE_NOTHING;
    }
    if (gDryAfter[n]) {
        const LONG lost = static_cast<LONG>(gDryEnd[n] - postedAt);
        gGaps.lostMs += lost > 0 ? static_cast<uint32_t>(lost) : 0;
        gDryAfter[n] = false;
        gGaps.measured += DryPeriodOpen() ? 0 : 1;
    }
    const DWORD recorded = gHeader[n].dwBytesRecorded;
    if (recorded == sizeof gWorkBlock) {
        // Copied out before the buffer goes back to the device.
        memcpy(&gWorkBlock, &gStorage[n], sizeof gWorkBlock);
    } else if (recorded > 0) {
        // Only whole blocks are stored: what a short buffer held is lost.
        NoteLostAudio(recorded);
    }
    const bool dry = RingIsDry();
    if (waveInAddBuffer(gDevice, &gHeader[n], sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
        gOut[n] = true;
        gGaps.gaps++;
        gGaps.measured++;
    } else if (dry) {
        NoteDryRing(n);
    }
    return recorded == sizeof gWorkBlock ? CAPTURE_BLOCK : CAPTURE_NOTHING;
}

const GapReport& CaptureGaps() {
    return gGaps;
}

void StopCapture() {
    waveInReset(gDevice);
    for (WAVEHDR& header : gHeader) {
        waveInUnprepareHeader(gDevice, &header, sizeof header);
    }
    waveInClose(gDevice);
    gDevice = nullptr;
    MSG stale;
    while (PeekMessageA(&stale, gRecorderWindow, WM_USER, WM_USER, PM_REMOVE)) {
    }
}

// A failed start may have left the device open with buffers queued, and the
// device refuses to close while any are: release it exactly as Stop does.
void AbandonCapture() {
    StopCapture();
}
