// The steps the recording's decisions are made of, shared by its files: the
// buffers (recording.cpp), a lost device (recording_device.cpp), and the
// audio stored and its disk (recording_audio.cpp).
#pragma once

#include "recording.h"

// Whether the clock has reached `at`, across its wrap.
bool Reached(uint32_t now, uint32_t at);
// A label for the timeline, among the decisions.
void Label(Decisions& decisions, LabelKind kind, uint32_t lostMs, uint32_t beganAt, bool afterStore,
           const char* backAs = nullptr, uint32_t framesBack = 0);
// A loss whose length is known, counted and taken as labelled by the caller.
void CountLoss(Recording& recording, uint32_t lostMs);
// A dry ring not yet measured when the device is lost lies within the loss:
// the block it followed never came, so the loss began at or before it, and
// the ring ran dry before the loss was seen. It is no gap of its own.
void TakeInDryRing(Recording& recording);

void MarkLost(Recording& recording, uint32_t now, Decisions& decisions);
// A device being given up hands back, at its close, audio it filled after
// the last block taken: the archive holds it, so the loss begins after it.
void KeepLostDevicesAudio(Recording& recording, uint32_t frames);
// The audio lost from lostSince until `end`: none if the audio handed back
// reaches it, as the clock's coarse tick can make it seem to.
uint32_t LostUntil(const Recording& recording, uint32_t end);
void EndLoss(Recording& recording, Decisions& decisions);
void WatchDevice(Recording& recording, uint32_t now, Decisions& decisions);
void DeviceOpened(Recording& recording, const RecordingEvent& event);
void DeviceClosed(Recording& recording, const RecordingEvent& event, Decisions& decisions);

void JudgeDisk(Recording& recording, const RecordingEvent& event, Decisions& decisions);
void JudgeStored(Recording& recording, const RecordingEvent& event, Decisions& decisions);
