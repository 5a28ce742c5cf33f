#include "capture.h"

#include "capture/capture_ring.h"

#include <mmsystem.h>

#include <cstring>

namespace {

// The format asked of the device.
WAVEFORMATEX gFormat;
// The device open, or null; a handle whose close was refused stays here.
HWAVEIN gWaveIn;
// The buffers' audio: storage n is described by header n, which carries tag n + 1.
StereoBlock gStorage[RING_SIZE];
// The buffers as WinMM knows them.
WAVEHDR gHeader[RING_SIZE];
// The order of the buffers of the device open.
CaptureRing gRing;
// The window told of each buffer handed back, where its messages waiting
// are dropped when the device closes. This room keeps a window of the room
// above it, not a function to call: a posted message reaches the window
// through any message loop, a message box's modal loop among them, so that
// blocks keep arriving while a question is up.
HWND gNotified;
// The message it is told with, its caller's; set before the device opens,
// and only read on the driver's thread.
UINT gBlockMessage;

// On the driver's thread: it only posts, to the window the device was opened
// for, so nothing here needs a lock. Every buffer is posted, full or not; the
// recording decides what a short one means.
void CALLBACK CaptureCallback(HWAVEIN, UINT message, DWORD_PTR window, DWORD_PTR param1,
                              DWORD_PTR) {
    if (message == WIM_DATA) {
        const WAVEHDR* header = reinterpret_cast<const WAVEHDR*>(param1);
        PostMessageA(reinterpret_cast<HWND>(window), gBlockMessage, 0,
                     static_cast<LPARAM>(header->dwUser));
    }
}

// The driver sets the flags on its own thread.
void ReadAtDevice(bool (&atDevice)[RING_SIZE]) {
    for (int n = 0; n < RING_SIZE; n++) {
        atDevice[n] = (static_cast<volatile DWORD&>(gHeader[n].dwFlags) & WHDR_INQUEUE) != 0;
    }
}

void Copy(int n, StereoBlock& block, uint32_t& bytes) {
    bytes = gHeader[n].dwBytesRecorded;
    bytes = bytes < sizeof block ? bytes : sizeof block;
    memcpy(&block, &gStorage[n], bytes);
}

bool MeansAbsent(MMRESULT result) {
    return result == MMSYSERR_BADDEVICEID || result == MMSYSERR_NODRIVER ||
           result == MMSYSERR_NOTENABLED;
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

OpenResult OpenCapture(DeviceChoice& device, uint32_t rate, HWND window, UINT blockMessage,
                       bool lost, const char*& renamedTo) {
    static DeviceList devices;
    renamedTo = nullptr;
    // The buffers of a handle that would not close may still be filled.
    if (gWaveIn != nullptr && CloseCapture() == CLOSE_REFUSED) {
        return OPEN_REFUSED;
    }
    ReadDeviceNames(devices);
    bool renamed = false;
    const int position =
        lost ? FindLostDevice(devices, device, renamed) : FindDevice(devices, device);
    if (position == DEVICE_ABSENT) {
        return OPEN_ABSENT;
    }
    memset(&gFormat, 0, sizeof gFormat);
    gFormat.wFormatTag = WAVE_FORMAT_PCM;
    gFormat.nChannels = 2;
    gFormat.nSamplesPerSec = rate;
    gFormat.nAvgBytesPerSec = rate * FRAME_BYTES;
    gFormat.nBlockAlign = FRAME_BYTES;
    gFormat.wBitsPerSample = 16;
    memset(gHeader, 0, sizeof gHeader);
    EmptyRing(gRing);
    gNotified = window;
    gBlockMessage = blockMessage;
    const MMRESULT opened = waveInOpen(&gWaveIn, static_cast<UINT>(position), &gFormat,
                                       reinterpret_cast<DWORD_PTR>(CaptureCallback),
                                       reinterpret_cast<DWORD_PTR>(window), CALLBACK_FUNCTION);
    if (opened != MMSYSERR_NOERROR) {
        gWaveIn = nullptr;
        return MeansAbsent(opened) ? OPEN_ABSENT : OPEN_REFUSED;
    }
    MMRESULT failed = MMSYSERR_NOERROR;
    for (int n = 0; n < RING_SIZE; n++) {
        gHeader[n].lpData = reinterpret_cast<LPSTR>(&gStorage[n]);
        gHeader[n].dwBufferLength = sizeof(StereoBlock);
        gHeader[n].dwUser = static_cast<DWORD_PTR>(n + 1);
        failed |= waveInPrepareHeader(gWaveIn, &gHeader[n], sizeof(WAVEHDR));
    }
    for (int n = 0; n < RING_SIZE; n++) {
        const MMRESULT added = waveInAddBuffer(gWaveIn, &gHeader[n], sizeof(WAVEHDR));
        failed |= added;
        if (added == MMSYSERR_NOERROR) {
            NoteQueued(gRing, n + 1);
        }
    }
    failed |= waveInStart(gWaveIn);
    if (failed != MMSYSERR_NOERROR) {
        ResetCapture();
        // What a device that failed to start handed back is nothing recorded.
        EmptyRing(gRing);
        CloseCapture();
        return OPEN_REFUSED;
    }
    // Taken up again under Windows' numbered name, it is known by it now.
    device = ChoiceAt(devices, position);
    renamedTo = renamed ? device.name : nullptr;
    return OPEN_STARTED;
}

bool TakeBuffer(LPARAM tag, StereoBlock& block, uint32_t& bytes) {
    bytes = 0;
    bool atDevice[RING_SIZE];
    ReadAtDevice(atDevice);
    if (gWaveIn == nullptr || TakeTag(gRing, tag, atDevice) != TAG_TAKEN) {
        return false;
    }
    Copy(static_cast<int>(tag - 1), block, bytes);
    return true;
}

bool RequeueBuffer(LPARAM tag, bool& ringWasDry) {
    const int n = static_cast<int>(tag - 1);
    bool atDevice[RING_SIZE];
    ReadAtDevice(atDevice);
    ringWasDry = true;
    for (bool held : atDevice) {
        ringWasDry = ringWasDry && !held;
    }
    gHeader[n].dwBytesRecorded = 0;
    if (waveInAddBuffer(gWaveIn, &gHeader[n], sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
        return false;
    }
    NoteQueued(gRing, static_cast<int>(tag));
    return true;
}

void ResetCapture() {
    if (gWaveIn != nullptr) {
        waveInReset(gWaveIn);
    }
}

bool TakeDrainedBuffer(int& tag, StereoBlock& block, uint32_t& bytes) {
    bool atDevice[RING_SIZE];
    ReadAtDevice(atDevice);
    if (!TakeDrainedTag(gRing, atDevice, tag)) {
        return false;
    }
    Copy(tag - 1, block, bytes);
    return true;
}

static_assert(WINMM_STILL_PLAYING == WAVERR_STILLPLAYING);

CloseResult CloseCapture() {
    if (gWaveIn != nullptr) {
        waveInReset(gWaveIn);
        for (WAVEHDR& header : gHeader) {
            waveInUnprepareHeader(gWaveIn, &header, sizeof header);
        }
        if (CloseResultOf(waveInClose(gWaveIn)) == CLOSE_REFUSED) {
            return CLOSE_REFUSED;
        }
        gWaveIn = nullptr;
        EmptyRing(gRing);
    }
    MSG stale;
    while (gNotified != nullptr &&
           PeekMessageA(&stale, gNotified, gBlockMessage, gBlockMessage, PM_REMOVE)) {
    }
    return CLOSE_DONE;
}

void KeepSystemAwake(bool awake) {
    SetThreadExecutionState(awake ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED : ES_CONTINUOUS);
}
