// Label lines read back: this archive's own timeline taken up, and another
// timeline's lines (a spill's) moved into it. Portable: no platform header.
#include "label_text.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// Digits, then at most one dot and more digits; at least one digit in all.
bool ParseSeconds(const char*& at, const char* end, uint64_t& microseconds) {
    uint64_t whole = 0;
    uint64_t fraction = 0;
    uint64_t scale = 1000000;
    int digits = 0;
    for (; at < end && *at >= '0' && *at <= '9' && digits < 12; at++, digits++) {
        whole = whole * 10 + static_cast<uint64_t>(*at - '0');
    }
    if (at < end && *at == '.') {
        for (at++; at < end && *at >= '0' && *at <= '9'; at++, digits++) {
            // Beyond a microsecond the digits are read and dropped.
            if (scale > 1) {
                scale /= 10;
                fraction += scale * static_cast<uint64_t>(*at - '0');
            }
        }
    }
    microseconds = whole * 1000000 + fraction;
    return digits > 0;
}

// The text of a label line, past its start and end; null if it has none.
const char* LabelText(const char* line, uint32_t length) {
    const char* end = line + length;
    const char* at = line;
    for (int tabs = 0; tabs < 2; tabs++) {
        while (at < end && *at != '\t') {
            at++;
        }
        if (at == end) {
            return nullptr;
        }
        at++;
    }
    return at;
}

bool TextStartsWith(const char* text, const char* end, const char* start) {
    const size_t size = strlen(start);
    return text != nullptr && static_cast<size_t>(end - text) >= size &&
           memcmp(text, start, size) == 0;
}

} // namespace

bool MoveLabel(const char* line, uint32_t length, uint32_t frames, uint32_t rate,
               LabelLine& moved) {
    uint64_t start = 0;
    if (!ParseLabelStart(line, length, start)) {
        return false;
    }
    // The carriage return of a line from a file with Windows' line ends goes.
    const char* text = LabelText(line, length);
    size_t textLength = length - static_cast<size_t>(text - line);
    if (textLength > 0 && text[textLength - 1] == '\r') {
        textLength--;
    }
    const uint64_t at = FramesToMicroseconds(frames, rate);
    const int made = snprintf(moved.text, sizeof moved.text,
                              "%" PRIu64 ".%06" PRIu64 "\t%" PRIu64 ".%06" PRIu64 "\t",
                              at / 1000000, at % 1000000, at / 1000000, at % 1000000);
    // The text as long as the line leaves room for, its line end always kept.
    const size_t used = static_cast<size_t>(made);
    CopyLabelText(moved.text + used, sizeof moved.text - used - 1, text, textLength);
    strcat(moved.text, "\n");
    return true;
}

bool ParseLabelStart(const char* line, uint32_t length, uint64_t& microseconds) {
    const char* at = line;
    const char* end = line + length;
    uint64_t last = 0;
    return ParseSeconds(at, end, microseconds) && at < end && *at++ == '\t' &&
           ParseSeconds(at, end, last) && at < end && *at == '\t' && last >= microseconds;
}

bool LabelEndsRecording(const char* line, uint32_t length) {
    const char* text = LabelText(line, length);
    // A recording found with no stop was marked ended: its audio, joined
    // with no recording after it, is the timeline's last.
    return TextStartsWith(text, line + length, "Recording stopped ") ||
           TextStartsWith(text, line + length, "Recording goes on in ") ||
           TextStartsWith(text, line + length, "Recording ended without a Stop ");
}

bool IsCutOffLabel(const char* bytes, uint32_t length) {
    while (length > 0 && bytes[length - 1] == '\0') {
        length--;
    }
    // The start and the end: digits with at most one dot, each ended by a
    // tab; then text, which holds no control character.
    uint32_t field = 0;
    uint32_t digits = 0;
    bool dot = false;
    for (uint32_t i = 0; i < length; i++) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (field == 2) {
            if (c < 0x20 || c == 0x7f) {
                return false;
            }
        } else if (c == '\t' && digits > 0) {
            field++;
            digits = 0;
            dot = false;
        } else if (c == '.' && !dot) {
            dot = true;
        } else if (c >= '0' && c <= '9') {
            digits++;
        } else {
            return false;
        }
    }
    return true;
}
