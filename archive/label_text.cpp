// The timeline's lines made: label texts, local times, names fit for a line.
#include "label_text.h"

#include "wav_header.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// Said of an outage whose audio waited on this PC's disk.
constexpr char KEPT_TEXT[] = ", its audio kept on this PC and joined";

// The length of the well-formed UTF-8 character that starts `text`, of at
// most `left` bytes; 0 if none does (a stray byte, an overlong form, a
// surrogate, a character cut off).
size_t CharacterLength(const unsigned char* text, size_t left) {
    // The lead byte picks the form's length, its payload bits and the least code that form may
    // carry. Any byte that leads no form (a continuation byte 0x80 to 0xbf, 0xc0, 0xc1, or 0xf5
    // and up) leaves the length at 0. The first byte is read unchecked, so `left` must be at least
    // 1.
    const unsigned char first = text[0];
    size_t length = 0;
    uint32_t code = 0;
    uint32_t least = 0;
    if (first < 0x80) {
        return 1;
    } else if (first >= 0xc2 && first <= 0xdf) {
        // 0xc0 and 0xc1 could only start overlong two-byte forms, so the range starts at 0xc2.
        length = 2, code = first & 0x1fu, least = 0x80;
    } else if ((first & 0xf0) == 0xe0) {
        length = 3, code = first & 0x0fu, least = 0x800;
    } else if (first >= 0xf0 && first <= 0xf4) {
        length = 4, code = first & 0x07u, least = 0x10000;
    }
    if (length == 0 || left < length) {
        return 0;
    }
    for (size_t n = 1; n < length; n++) {
        if ((text[n] & 0xc0) != 0x80) {
            return 0;
        }
        code = code << 6 | (text[n] & 0x3fu);
    }
    // E0 80 80 decodes to 0, below 0x800, so it is overlong. ED A0 80 decodes to 0xD800, a
    // surrogate. F4 90 80 80 decodes to 0x110000, past the last code. Each of these gives 0.
    return code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) ? 0 : length;
}

void CopyName(char* to, size_t size, const char* name) {
    // A null name gives an empty string: with length 0 the copy writes only the terminator.
    CopyLabelText(to, size, name, name == nullptr ? 0 : strlen(name));
}

// "+01:00", "-03:30": an offset east of UTC.
void FormatOffset(char* text, size_t size, int32_t minutes) {
    // The sign comes from `minutes`, so 0 gives "+00:00" and -210 gives "-03:30".
    const int32_t magnitude = minutes < 0 ? -minutes : minutes;
    snprintf(text, size, "%c%02d:%02d", minutes < 0 ? '-' : '+', static_cast<int>(magnitude / 60),
             static_cast<int>(magnitude % 60));
}

// "device clock 1.000043 of 44100 Hz: 3.7 s a day fast": the device's rate
// as measured against the PC's clock.
void FormatDeviceClock(char* text, size_t size, const ClockFacts& clock, uint32_t rate) {
    // Clamping keeps the fraction within six digits and makes negating safe. ppm 43 prints
    // "1.000043"; ppm -43 prints "0.999957" and "slow". For 43 the day is 43 * 864 + 500 = 37652,
    // over 1000 gives 37 tenths, "3.7 s". 0 reads "1.000000 ... 0.0 s a day fast".
    const int32_t ppm = clock.ppm < -999999 ? -999999 : clock.ppm > 999999 ? 999999 : clock.ppm;
    const uint32_t off = static_cast<uint32_t>(ppm < 0 ? -ppm : ppm);
    // Tenths of a second a day: ppm times 86400 s, over a million.
    const uint64_t tenths = (uint64_t{off} * 864 + 500) / 1000;
    snprintf(text, size, "device clock %d.%06u of %u Hz: %" PRIu64 ".%" PRIu64 " s a day %s",
             ppm < 0 ? 0 : 1, ppm < 0 ? 1000000u - off : off, rate, tenths / 10, tenths % 10,
             ppm < 0 ? "slow" : "fast");
}

} // namespace

// Whole characters are copied while they fit with the terminator, so a multibyte character is
// never split. Each ill-formed byte becomes '?' on its own, and a one-byte control character
// becomes a space. That keeps tabs and line ends out of the text field that LabelText and
// ParseLabelStart split lines on. `size` must be at least 1. With size 3, "aé" gives "a", because
// 1 + 2 >= 3.
void CopyLabelText(char* to, size_t size, const char* text, size_t length) {
    size_t n = 0;
    for (size_t at = 0; at < length;) {
        const auto* from = reinterpret_cast<const unsigned char*>(text + at);
        const size_t bytes = CharacterLength(from, length - at);
        const size_t put = bytes == 0 ? 1 : bytes;
        // `>=` keeps one byte for the terminator.
        if (n + put >= size) {
            break;
        }
        if (bytes == 0) {
            to[n] = '?';
        } else if (from[0] < 0x20 || from[0] == 0x7f) {
            to[n] = ' ';
        } else {
            memcpy(to + n, from, bytes);
        }
        n += put;
        at += put;
    }
    to[n] = '\0';
}

// The result rounds to the nearest microsecond: 1 frame at 44100 Hz is (1000000 + 22050) / 44100 =
// 23. The 64-bit product holds any 32-bit frame count, and rate 0 gives 0 instead of dividing.
uint64_t FramesToMicroseconds(uint32_t frames, uint32_t rate) {
    return rate == 0 ? 0 : (uint64_t{frames} * 1000000 + rate / 2) / rate;
}

LocalTimeText FormatLocalTime(const LocalTime& time, bool milliseconds) {
    char fraction[8] = "";
    if (milliseconds) {
        // `% 1000` keeps the fraction at three digits, within `fraction`.
        snprintf(fraction, sizeof fraction, ".%03u", time.millisecond % 1000u);
    }
    char offset[16];
    FormatOffset(offset, sizeof offset, time.offsetMinutes);
    LocalTimeText made;
    snprintf(made.text, sizeof made.text, "%04u-%02u-%02uT%02u:%02u:%02u%s%s", time.year,
             time.month, time.day, time.hour, time.minute, time.second, fraction, offset);
    return made;
}

// Names pass through CopyLabelText first, so no name can break the line's three tab-separated
// fields. The kind's text follows the position, written twice as start and end: 44100 frames at
// 44100 Hz give "1.000000\t1.000000\t...\n".
LabelLine FormatLabel(const LabelFacts& facts) {
    char device[256];
    char name[256];
    char reason[256];
    CopyName(device, sizeof device, facts.device);
    CopyName(reason, sizeof reason, facts.reason);
    CopyName(name, sizeof name, facts.name == nullptr ? nullptr : FileNameOf(facts.name));
    const LocalTimeText whenText = FormatLocalTime(facts.when);
    const char* when = whenText.text;
    char clock[96];
    FormatDeviceClock(clock, sizeof clock, facts.clock, facts.rate);
    // 2500 ms gives 2 and 500, printed as "2.500".
    const unsigned lostSeconds = facts.lostMs / 1000;
    const unsigned lostMs = facts.lostMs % 1000;
    char text[768] = "";
    switch (facts.kind) {
    case LABEL_START:
        snprintf(text, sizeof text, "Recording started %s, %u Hz, %s", when, facts.rate, device);
        break;
    // LabelEndsRecording tests for the text starts "Recording stopped ", "Recording goes on in "
    // and "Recording ended without a Stop ". A change to these words must be made there too, or
    // reopened timelines no longer see an ended recording.
    case LABEL_STOP:
        // The device clock is said only once it has been measured.
        snprintf(text, sizeof text, "Recording stopped %s%s%s", when,
                 facts.clock.measured ? ", " : "", facts.clock.measured ? clock : "");
        break;
    case LABEL_GAP:
        snprintf(text, sizeof text, "Gap: %u.%03u s lost from %s", lostSeconds, lostMs, when);
        break;
    case LABEL_STALL:
        snprintf(text, sizeof text, "Stall: no audio for %u.%03u s from %s", lostSeconds, lostMs,
                 when);
        break;
    case LABEL_LOST_DEVICE:
        // A device plugged in elsewhere comes back under Windows' numbered name.
        snprintf(text, sizeof text, "Device lost: %u.%03u s lost from %s%s%s", lostSeconds, lostMs,
                 when, device[0] != '\0' ? ", back as " : "", device);
        break;
    case LABEL_GOES_ON:
        snprintf(text, sizeof text, "Recording goes on in %s %s", name, when);
        break;
    case LABEL_CONTINUED:
        snprintf(text, sizeof text, "Recording continued from %s %s, %u Hz, %s", name, when,
                 facts.rate, device);
        break;
    case LABEL_SILENCE:
        snprintf(text, sizeof text, "Silence from %s", when);
        break;
    case LABEL_OUT_OF_REACH:
        // Nothing need be lost to it: the writer keeps what waits.
        snprintf(text, sizeof text, "Archive out of reach for %u.%03u s from %s%s%s%s", lostSeconds,
                 lostMs, when, facts.kept ? KEPT_TEXT : "", reason[0] != '\0' ? ": " : "", reason);
        break;
    case LABEL_DISK_FULL:
        snprintf(text, sizeof text, "Disk full for %u.%03u s from %s%s", lostSeconds, lostMs, when,
                 facts.kept ? KEPT_TEXT : "");
        break;
    case LABEL_LABELS_LOST:
        snprintf(text, sizeof text, "Labels lost: %u found no room while the disk was away",
                 facts.count);
        break;
    case LABEL_LABELS_UNWRITTEN:
        snprintf(text, sizeof text, "Labels lost: %u could not be written to the timeline",
                 facts.count);
        break;
    case LABEL_LABELS_GIVEN_UP:
        snprintf(text, sizeof text,
                 "Labels lost: %u given up with the audio that waited for the disk", facts.count);
        break;
    case LABEL_NO_STOP:
        // The time is added only when `whenKnown`.
        snprintf(text, sizeof text,
                 "Recording ended without a Stop (the program or the computer stopped)%s%s",
                 facts.whenKnown ? ", last heard of " : "", facts.whenKnown ? when : "");
        break;
    case LABEL_UNCONFIRMED:
        // Kept: it may be real audio, though no header ever claimed it.
        snprintf(text, sizeof text, "Audio written but not confirmed: %u.%03u s from here",
                 lostSeconds, lostMs);
        break;
    case LABEL_WALL_CLOCK:
        snprintf(text, sizeof text, "Wall clock %s", FormatLocalTime(facts.when, true).text);
        break;
    case LABEL_CLOCK_STEP: {
        // The magnitude is printed with the direction in words: -1500 ms reads "back by 1.500 s".
        const uint64_t step = static_cast<uint64_t>(facts.clock.stepMs < 0 ? -facts.clock.stepMs
                                                                           : facts.clock.stepMs);
        snprintf(text, sizeof text, "PC clock set %s by %" PRIu64 ".%03" PRIu64 " s, now %s",
                 facts.clock.stepMs < 0 ? "back" : "forward", step / 1000, step % 1000,
                 FormatLocalTime(facts.when, true).text);
        break;
    }
    case LABEL_OFFSET_CHANGE: {
        char before[16];
        char after[16];
        FormatOffset(before, sizeof before, facts.clock.oldOffsetMinutes);
        FormatOffset(after, sizeof after, facts.when.offsetMinutes);
        snprintf(text, sizeof text, "UTC offset changed from %s to %s, now %s", before, after,
                 FormatLocalTime(facts.when, true).text);
        break;
    }
    case LABEL_DEVICE_CLOCK:
        // Said as a sentence of its own: the first letter up.
        snprintf(text, sizeof text, "D%s", clock + 1);
        break;
    case LABEL_SOUND:
        snprintf(text, sizeof text, "Sound returned %s, after %u.%03u s of silence", when,
                 lostSeconds, lostMs);
        break;
    }
    // The position uses the same shape as MoveLabel's, so ParseLabelStart reads both.
    const uint64_t at = FramesToMicroseconds(facts.frames, facts.rate);
    LabelLine line;
    snprintf(line.text, sizeof line.text,
             "%" PRIu64 ".%06" PRIu64 "\t%" PRIu64 ".%06" PRIu64 "\t%s\n", at / 1000000,
             at % 1000000, at / 1000000, at % 1000000, text);
    return line;
}
