#include "remembered.h"

#include "options.h"

namespace {

uint32_t UnitAt(const StoredValue& value, uint32_t unit) {
    return value.bytes[2 * unit] | static_cast<uint32_t>(value.bytes[2 * unit + 1]) << 8;
}

bool IsControl(uint32_t unit) {
    return unit < 0x20 || unit == 0x7F;
}

// Appends the character to `text`, in UTF-8, at `length`.
void PutCharacter(uint32_t character, char* text, uint32_t& length) {
    if (character < 0x80) {
        text[length++] = static_cast<char>(character);
        return;
    }
    const int following = character < 0x800 ? 1 : character < 0x10000 ? 2 : 3;
    const unsigned char lead[] = {0, 0xC0, 0xE0, 0xF0};
    text[length++] = static_cast<char>(lead[following] | character >> (6 * following));
    for (int n = following - 1; n >= 0; n--) {
        text[length++] = static_cast<char>(0x80 | ((character >> (6 * n)) & 0x3F));
    }
}

// A text of 1 to `mostUnits` UTF-16 units, then nothing but terminators, with
// no control character and every surrogate in its pair, as UTF-8 in `text`
// (which has room for `mostUnits` units, three bytes each, and a terminator);
// false, and `text` empty, for anything else.
bool TakeText(const StoredValue& value, uint32_t mostUnits, char* text) {
    text[0] = '\0';
    if (value.kind != STORED_TEXT || value.size % 2 != 0) {
        return false;
    }
    const uint32_t units = value.size / 2;
    uint32_t end = 0;
    while (end < units && UnitAt(value, end) != 0) {
        end++;
    }
    for (uint32_t unit = end; unit < units; unit++) {
        if (UnitAt(value, unit) != 0) {
            return false; // more after the terminator: not one text
        }
    }
    if (end == 0 || end > mostUnits) {
        return false;
    }
    uint32_t length = 0;
    for (uint32_t unit = 0; unit < end; unit++) {
        uint32_t character = UnitAt(value, unit);
        const bool high = character >= 0xD800 && character < 0xDC00;
        const uint32_t next = unit + 1 < end ? UnitAt(value, unit + 1) : 0;
        if (high && next >= 0xDC00 && next < 0xE000) {
            character = 0x10000 + ((character - 0xD800) << 10) + (next - 0xDC00);
            unit++;
        } else if ((character >= 0xD800 && character < 0xE000) || IsControl(character)) {
            text[0] = '\0';
            return false;
        }
        PutCharacter(character, text, length);
    }
    text[length] = '\0';
    return true;
}

uint32_t TakeRate(const StoredValue& value) {
    if (value.kind != STORED_NUMBER || value.size != 4) {
        return 0;
    }
    const uint32_t rate = UnitAt(value, 0) | UnitAt(value, 1) << 16;
    return RateEntry(rate) >= 0 ? rate : 0;
}

} // namespace

RememberedChoices TakeStoredChoices(const StoredValue& device, const StoredValue& rate,
                                    const StoredValue& path) {
    static_assert(DEVICE_NAME_UNITS * 3 < DEVICE_NAME_SIZE && (PATH_UNITS - 1) * 3 < PATH_SIZE);
    RememberedChoices choices = {};
    TakeText(device, DEVICE_NAME_UNITS, choices.device);
    choices.rate = TakeRate(rate);
    TakeText(path, PATH_UNITS - 1, choices.path);
    return choices;
}
