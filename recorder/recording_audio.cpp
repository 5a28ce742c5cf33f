// What the recording learns of its audio once stored, and of the disk it is
// stored on: silence, and the room and time the disk has.
#include "recording_steps.h"

namespace {

// Milliseconds of audio, rounded to the nearest, as far as the clock's 32 bits go.
uint32_t AudioMs(uint64_t frames, uint32_t rate) {
    const uint64_t ms = (frames * 1000 + rate / 2) / rate;
    return ms > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ms);
}

} // namespace

void JudgeDisk(Recording& recording, const RecordingEvent& event, Decisions& decisions) {
    const DiskNews& disk = event.disk;
    CaptionFacts& facts = recording.facts;
    facts.diskSlow = disk.waitingMs > DISK_SLOW_MS;
    facts.waitingSeconds = disk.waitingMs / 1000;
    facts.diskLow = false;
    if (disk.known) {
        facts.diskMinutes = MinutesOfRecordingLeft(disk.freeBytes, recording.rate);
        facts.diskLow = facts.diskMinutes < DISK_LOW_MINUTES;
    }
    facts.archiveOut = disk.out;
    facts.archiveFull = disk.full;
    facts.outageSeconds = disk.outageMs / 1000;
    facts.keptBytes = disk.keptBytes;
    const bool flash = facts.diskLow && facts.diskMinutes < DISK_FLASH_MINUTES;
    // Once as the disk fails the writer, not at every try; again only after it
    // came back.
    decisions.flash = decisions.flash || (flash && !recording.diskFlashed) ||
                      (disk.out && !recording.outageFlashed);
    // Space freed, so that running low again is flashed again.
    recording.diskFlashed = flash;
    recording.outageFlashed = disk.out;
}

// Silence is judged on the audio stored, block by block: a block is quiet
// when both channels' peaks are below the least peak heard. The alarm rises
// once the quiet blocks since the last one heard hold the time set, labelled
// where the first of them began, and ends at the next block heard, labelled
// where it begins. Audio lost to a gap, a lost device or a full queue brings
// no sound: it neither ends a silence nor adds to it, and a silence's labels
// count only the audio stored.
void JudgeStored(Recording& recording, const RecordingEvent& event, Decisions& decisions) {
    // A block fills in its own time, after the one before it was stored.
    const uint32_t spanMs = AudioMs(event.frames, recording.rate);
    const uint32_t began =
        Reached(event.now - spanMs, recording.storedAt) ? event.now - spanMs : recording.storedAt;
    recording.storedAt = event.now;
    if (recording.silenceFrames == 0 || event.dropped) {
        return;
    }
    CaptionFacts& facts = recording.facts;
    if (event.leftPeak >= recording.heardFrom || event.rightPeak >= recording.heardFrom) {
        if (facts.silent) {
            Label(decisions, LABEL_SOUND, AudioMs(recording.quietFrames, recording.rate), began,
                  true, nullptr, event.frames);
        }
        facts.silent = false;
        recording.quietFrames = 0;
        return;
    }
    if (recording.quietFrames == 0) {
        recording.quietSince = began;
    }
    recording.quietFrames += event.frames;
    const uint64_t seconds = recording.quietFrames / recording.rate;
    facts.silentSeconds = seconds > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(seconds);
    if (!facts.silent && recording.quietFrames >= recording.silenceFrames) {
        facts.silent = true;
        decisions.flash = true;
        // The time set is at most a day, so the silence is within 32 bits of frames.
        Label(decisions, LABEL_SILENCE, 0, recording.quietSince, true, nullptr,
              static_cast<uint32_t>(recording.quietFrames));
    }
}
