#include "recording_window.h"

#include "archive/win32/writer_thread.h"
#include "caption_window.h"
#include "capture/win32/capture.h"
#include "messages.h"
#include "recorder/carry_out.h"
#include "store.h"

namespace {

// The recording's decisions and all they rest on; idle between recordings.
Recording gRecording;
// The window the recording is shown in.
HWND gFlowWindow;
// The device the recording is for, as it was found when last opened.
DeviceChoice gFlowDevice;
// The rate of the recording under way.
uint32_t gFlowRate;
// The block taken from the device, worked on in place and stored.
StereoBlock gWorkBlock;

} // namespace

DiskNews DiskNewsOf(const WriterNews& news) {
    const bool out = news.disk != DISK_WELL;
    return {news.freeKnown,       news.freeBytes,
            news.waitingMs,       out,
            out && news.diskFull, out ? GetTickCount() - news.outageSince : 0,
            news.keptBytes};
}

// The carry-out's platform, for the recording of the window.
uint32_t ReadClock() {
    return GetTickCount();
}

bool GiveBufferBack(int tag, bool& ringWasDry) {
    return RequeueBuffer(tag, ringWasDry);
}

bool WriterQueueFull() {
    return QueueIsFull(TheWriter());
}

StereoStats StoreAudio(uint32_t frames, bool drop) {
    return StoreFrames(gFlowWindow, gWorkBlock, frames, gFlowRate, drop);
}

void QueueLabelOrder(const LabelOrder& order) {
    QueueLabelHere(TheWriter(), order.kind, order.lostMs, order.beganAt, order.backAs,
                   order.framesBack);
}

WallReading ReadWallClock() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const uint32_t tick = GetTickCount();
    const uint64_t fileTime = uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime;
    // File time counts 100 ns from 1601; the marks count ms from 1970.
    constexpr uint64_t FILE_TIME_1970 = 116444736000000000;
    return {static_cast<int64_t>((fileTime - FILE_TIME_1970) / 10000), tick,
            LocalTimeAt(fileTime).offsetMinutes};
}

void QueueClockMark(const ClockMark& mark) {
    QueueClockLabel(TheWriter(), mark.kind, mark.when, mark.clock, mark.framesBack);
}

void FlashForAttention() {
    FlashOnce(gFlowWindow);
}

void QueueArchivePause() {
    QueuePause(TheWriter());
}

void ResetDevice() {
    ResetCapture();
}

bool TakeHandedBack(int& tag, uint32_t& bytes) {
    return TakeDrainedBuffer(tag, gWorkBlock, bytes);
}

CloseResult CloseDevice() {
    return CloseCapture();
}

OpenResult OpenDevice(const char*& renamedTo) {
    return OpenCapture(gFlowDevice, gFlowRate, gFlowWindow, BLOCK_READY_MESSAGE, true, renamedTo);
}

// The writer's news: the window never asks the disk itself while recording.
DiskNews AskDisk() {
    WriterNews news;
    ReadWriter(TheWriter(), news);
    ShowSeam(gFlowWindow);
    return DiskNewsOf(news);
}

void BeginFlow(HWND window, uint32_t rate, bool monitoring, bool awaiting,
               const DeviceChoice& device, const SilenceRule& silence) {
    gFlowWindow = window;
    gFlowDevice = device;
    gFlowRate = rate;
    BeginRecording(gRecording, rate, monitoring, awaiting, device.name, silence);
}

bool FlowUnderWay() {
    return gRecording.phase != PHASE_IDLE;
}

void FlowBlockReady(HWND window, LPARAM tag) {
    uint32_t bytes = 0;
    if (!FlowUnderWay() || !TakeBuffer(tag, gWorkBlock, bytes)) {
        return;
    }
    TakeBlock(gRecording, static_cast<int>(tag), bytes, static_cast<uint32_t>(GetMessageTime()));
    ShowCaption(window, gRecording.facts, true);
}

void FlowTick(HWND window) {
    if (FlowUnderWay()) {
        WatchRecording(gRecording);
        ShowSeam(window);
        ShowCaption(window, gRecording.facts, true);
    } else if (DeviceStillHeld(gRecording)) {
        WatchRecording(gRecording);
    }
}

ClockFacts FlowDeviceClock() {
    return DeviceClock(gRecording.clock);
}

bool FlowDeviceHeld() {
    return DeviceStillHeld(gRecording);
}

void EndFlow() {
    EndTheRecording(gRecording);
}

const CaptionFacts& FlowFacts() {
    return gRecording.facts;
}
