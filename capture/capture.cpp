#include "capture.h"

#include <mmsystem.h>

#include <cstring>

HWND gRecorderWindow;
HINSTANCE gInstance;
StereoBlock gWorkBlock;

namespace {

constexpr int BUFFER_COUNT = 4;
// How often a lost device is tried again.
constexpr DWORD REOPEN_INTERVAL_MS = 2000;
// A silent device is lost once the whole ring is overdue, and three seconds
// more: a device that is merely slow, or a busy system, gives back at least
// one of four queued buffers in that time. Three block periods already raise
// the stall alarm, so the loss comes after it.
constexpr DWORD LOSS_MARGIN_MS = 3000;

WAVEFORMATEX gFormat;
HWAVEIN gDevice;
// Storage n and header n belong together; header n carries tag n + 1.
StereoBlock gStorage[BUFFER_COUNT];
WAVEHDR gHeader[BUFFER_COUNT];

GapReport gGaps;
// The ring ran dry after buffer n was filled, until gDryEnd[n]; how long is
// known once n's message, and with it the time n was filled, is handled.
bool gDryAfter[BUFFER_COUNT];
DWORD gDryEnd[BUFFER_COUNT];

// The device of the recording, found again by name whenever it is opened.
DeviceChoice gChoice;
DWORD gLossMs;
// When the last full block was filled, and when one was last handled: a
// window held up does not make the device look silent.
DWORD gFilledAt;
DWORD gHandledAt;
// From a loss (or an awaited start) until the first block of the device
// opened again. gLostSince is when the audio stopped; gOpenedAt is when the
// device opened again, which ends the audio lost, or 0 while it is closed.
bool gLost;
bool gAwaited;
DWORD gLostSince;
DWORD gOpenedAt;
DWORD gNextTry;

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
    const int last = (n + BUFFER_COUNT - 1) % BUFFER_COUNT;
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

void NoteLoss(DWORD end) {
    gGaps.gaps++;
    gGaps.measured++;
    const LONG lost = static_cast<LONG>(end - gLostSince);
    gGaps.lostMs += lost > 0 ? static_cast<uint32_t>(lost) : 0;
}

// Block-ready messages of a device that is closed name buffers that are no
// longer its own.
void DropBlockMessages() {
    MSG stale;
    while (PeekMessageA(&stale, gRecorderWindow, WM_USER, WM_USER, PM_REMOVE)) {
    }
}

// Whatever the device's state, it gives every buffer back and lets go. A
// lost device does so at once.
void CloseDevice() {
    if (gDevice != nullptr) {
        waveInReset(gDevice);
        for (WAVEHDR& header : gHeader) {
            waveInUnprepareHeader(gDevice, &header, sizeof header);
        }
        waveInClose(gDevice);
        gDevice = nullptr;
    }
    DropBlockMessages();
}

bool MeansAbsent(MMRESULT result) {
    return result == MMSYSERR_BADDEVICEID || result == MMSYSERR_NODRIVER ||
           result == MMSYSERR_NOTENABLED;
}

// Opens the chosen device with four fresh buffers queued and running.
int OpenDevice() {
    DeviceList devices;
    ReadDeviceNames(devices);
    const int position = FindDevice(devices, gChoice);
    if (position == DEVICE_ABSENT) {
        return CAPTURE_ABSENT;
    }
    memset(gHeader, 0, sizeof gHeader);
    memset(gDryAfter, 0, sizeof gDryAfter);
    const MMRESULT opened = waveInOpen(&gDevice, static_cast<UINT>(position), &gFormat,
                                       reinterpret_cast<DWORD_PTR>(CaptureCallback),
                                       reinterpret_cast<DWORD_PTR>(gInstance), CALLBACK_FUNCTION);
    if (opened != MMSYSERR_NOERROR) {
        gDevice = nullptr;
        return MeansAbsent(opened) ? CAPTURE_ABSENT : CAPTURE_FAILED;
    }
    MMRESULT failed = MMSYSERR_NOERROR;
    for (int n = 0; n < BUFFER_COUNT; n++) {
        gHeader[n].lpData = reinterpret_cast<LPSTR>(&gStorage[n]);
        gHeader[n].dwBufferLength = sizeof(StereoBlock);
        gHeader[n].dwUser = static_cast<DWORD_PTR>(n + 1);
        failed |= waveInPrepareHeader(gDevice, &gHeader[n], sizeof(WAVEHDR));
    }
    for (WAVEHDR& header : gHeader) {
        failed |= waveInAddBuffer(gDevice, &header, sizeof header);
    }
    failed |= waveInStart(gDevice);
    if (failed != MMSYSERR_NOERROR) {
        CloseDevice();
        return CAPTURE_FAILED;
    }
    gHandledAt = GetTickCount();
    return CAPTURE_STARTED;
}

// The system stays awake while a recording is under way, lost device or not;
// the display may sleep.
void KeepSystemAwake(bool awake) {
    SetThreadExecutionState(awake ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED : ES_CONTINUOUS);
}

void BeginRecording(const DeviceChoice& device, uint32_t rate) {
    memset(&gFormat, 0, sizeof gFormat);
    gFormat.wFormatTag = WAVE_FORMAT_PCM;
    gFormat.nChannels = 2;
    gFormat.nSamplesPerSec = rate;
    gFormat.nAvgBytesPerSec = rate * 4;
    gFormat.nBlockAlign = 4;
    gFormat.wBitsPerSample = 16;
    gChoice = device;
    gGaps = {};
    gLost = false;
    gAwaited = false;
    gLossMs = static_cast<DWORD>(uint64_t{BUFFER_COUNT} * FRAMES_PER_BLOCK * 1000 / rate) +
              LOSS_MARGIN_MS;
}

void MarkLost(DWORD now) {
    if (!gLost) {
        gLost = true;
        gLostSince = gFilledAt;
        gOpenedAt = 0;
        gNextTry = now;
    }
}

} // namespace

void ReadDeviceNames(DeviceList& list) {
    list.count = 0;
    const UINT devices = waveInGetNumDevs();
    for (UINT device = 0; device < devices && list.count < MAX_DEVICES; device++) {
        WAVEINCAPSW caps = {};
        char* name = list.names[list.count++];
        // A device whose capabilities cannot be read keeps its place, nameless.
        name[0] = '\0';
        if (waveInGetDevCapsW(device, &caps, sizeof caps) == MMSYSERR_NOERROR) {
            caps.szPname[MAXPNAMELEN - 1] = L'\0';
            const int length = WideCharToMultiByte(CP_UTF8, 0, caps.szPname, -1, name,
                                                   DEVICE_NAME_SIZE, nullptr, nullptr);
            name[length > 0 ? length - 1 : 0] = '\0';
        }
    }
}

int StartCapture(const DeviceChoice& device, uint32_t rate) {
    BeginRecording(device, rate);
    const int result = OpenDevice();
    if (result == CAPTURE_STARTED) {
        gFilledAt = GetTickCount();
        KeepSystemAwake(true);
    }
    return result;
}

void AwaitDevice(const DeviceChoice& device, uint32_t rate) {
    BeginRecording(device, rate);
    gFilledAt = GetTickCount();
    MarkLost(gFilledAt);
    gAwaited = true;
    KeepSystemAwake(true);
}

int RequeueBuffer(LPARAM tag, DWORD postedAt) {
    if (tag < 1 || tag > BUFFER_COUNT || gDevice == nullptr) {
        return CAPTURE_NOTHING;
    }
    const int n = static_cast<int>(tag - 1);
    // A buffer still at the device has no message of its own waiting.
    if (AtDevice(n)) {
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
        gFilledAt = postedAt;
        gHandledAt = GetTickCount();
        if (gLost && gOpenedAt != 0) {
            // The device opened again delivers: the audio was lost from the
            // last block before the loss until it opened.
            if (!gAwaited) {
                NoteLoss(gOpenedAt);
            }
            gLost = false;
            gAwaited = false;
        }
    } else if (recorded > 0) {
        // Only whole blocks are stored: what a short buffer held is lost.
        NoteLostAudio(recorded);
    }
    const bool dry = RingIsDry();
    if (waveInAddBuffer(gDevice, &gHeader[n], sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
        // Blocks the device filled before are still taken as their messages
        // come; the device is opened again on the next watch.
        MarkLost(GetTickCount());
    } else if (dry) {
        NoteDryRing(n);
    }
    return recorded == sizeof gWorkBlock ? CAPTURE_BLOCK : CAPTURE_NOTHING;
}

int WatchCapture(DWORD now) {
    if (!gLost) {
        if (gDevice == nullptr || now - gHandledAt < gLossMs) {
            return CAPTURE_RUNNING;
        }
        MarkLost(now);
    }
    // A device opened again is given as long to deliver as a running one.
    const bool due =
        gOpenedAt == 0 ? static_cast<LONG>(now - gNextTry) >= 0 : now - gHandledAt >= gLossMs;
    if (due) {
        CloseDevice();
        gOpenedAt = 0;
        if (OpenDevice() == CAPTURE_STARTED) {
            gOpenedAt = GetTickCount();
        } else {
            gNextTry = now + REOPEN_INTERVAL_MS;
        }
    }
    return CaptureState();
}

int CaptureState() {
    if (!gLost) {
        return CAPTURE_RUNNING;
    }
    return gAwaited ? CAPTURE_WAITING : CAPTURE_LOST;
}

DWORD CaptureLostSince() {
    return gLostSince;
}

const GapReport& CaptureGaps() {
    return gGaps;
}

void StopCapture() {
    CloseDevice();
    if (gLost && !gAwaited) {
        NoteLoss(GetTickCount());
    }
    gLost = false;
    gAwaited = false;
    KeepSystemAwake(false);
}

// A failed start leaves nothing open; this ends what it began.
void AbandonCapture() {
    StopCapture();
}
