// The recording carried out: each event is decided by the recording and
// its decisions carried out in the one order, through the few plain
// functions below that stand for what the platform does. The program
// defines them over WinMM, the writer and the window; the tests define
// their own, and so run the very order the program runs. Portable: no
// platform header.
#pragma once

#include "recording.h"

#include <cstdint>

// What the platform does for the recording, called only from here.
// GetTickCount's clock.
uint32_t ReadClock();
// The buffer goes back to the device; false if the device refused it.
// `ringWasDry` when no other buffer was at the device.
bool GiveBufferBack(int tag, bool& ringWasDry);
// True while the writer's queue has no room for another block.
bool WriterQueueFull();
// Conditions and shows the first `frames` frames of the buffer taken, and
// queues them for the disk unless `drop`; what was heard in them.
StereoStats StoreAudio(uint32_t frames, bool drop);
// The label goes to the writer after the audio queued so far.
void QueueLabelOrder(const LabelOrder& order);
void FlashForAttention();
// The header of what is written goes to the disk.
void QueueArchivePause();
// Stops the device, which hands every buffer back; then each buffer it had,
// in the order they were queued, until none is left; then lets it go.
void ResetDevice();
bool TakeHandedBack(int& tag, uint32_t& bytes);
CloseResult CloseDevice();
// Opens the recording's device again; `renamedTo` names it if it came back
// under another name.
OpenResult OpenDevice(const char*& renamedTo);
// The writer's news of the archive's disk.
DiskNews AskDisk();
// The PC's clocks, read at one moment.
WallReading ReadWallClock();
// A mark of the clocks goes to the writer, `framesBack` frames before the
// end of the audio queued so far.
void QueueClockMark(const ClockMark& mark);

// A recording begins (see StartRecording).
void BeginRecording(Recording& recording, uint32_t rate, bool monitoring, bool awaiting,
                    const char* device, const SilenceRule& silence);
// A buffer came back full or empty (its bytes in it), its message posted
// at `postedAt`; the platform has taken it for the work block.
void TakeBlock(Recording& recording, int tag, uint32_t bytes, uint32_t postedAt);
// The watch timer.
void WatchRecording(Recording& recording);
// Stop, Close and log-off alike: the device closed with what it holds
// stored, the losses under way counted and labelled.
void EndTheRecording(Recording& recording);
