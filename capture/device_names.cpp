/*
 * Matches WinMM's numbered device list against a device chosen by name. ChoiceAt records a name
 * with its rank among namesakes, and FindDevice finds that rank again. FindLostDevice also accepts
 * a single device whose name differs only by Windows' inserted number or by being cut at 31 UTF-16
 * units. MatchTypedName cuts typed names the same way before looking them up.
 */
#include "device_names.h"

#include "archive/wav_header.h"

#include <cstdio>
#include <cstring>

namespace {

// The text of FormatAbsentDevice and FormatLongNameRefusal.
char gDeviceText[MAX_DEVICES * (DEVICE_NAME_SIZE + 4) + 512];

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The name without the number Windows puts in it, "2- " after its opening
// parenthesis or at its start, in `plain`.
void DropNumber(const char* name, char (&plain)[DEVICE_NAME_SIZE]) {
    // For "Microphone (2- USB Audio)", the digits after the parenthesis are "2" and "- " follows,
    // so "Microphone (" is joined to "USB Audio)". Without a parenthesis the number is looked for
    // at the start, and digits not followed by "- " leave the name whole.
    const char* open = strchr(name, '(');
    const char* at = open != nullptr ? open + 1 : name;
    const char* digits = at;
    while (IsDigit(*digits)) {
        digits++;
    }
    if (digits > at && digits[0] == '-' && digits[1] == ' ') {
        snprintf(plain, sizeof plain, "%.*s%s", static_cast<int>(at - name), name, digits + 2);
    } else {
        snprintf(plain, sizeof plain, "%s", name);
    }
}

int CountNamed(const DeviceList& list, const char* name) {
    int count = 0;
    for (int n = 0; n < list.count; n++) {
        count += strcmp(list.names[n], name) == 0;
    }
    return count;
}

// The first `units` UTF-16 units of a UTF-8 text, cut where a character begins.
void CutToUnits(const char* text, uint32_t units, char (&cut)[DEVICE_NAME_SIZE]) {
    uint32_t bytes = 0;
    uint32_t taken = 0;
    // A lead byte's continuation bytes (10xxxxxx) give the character's length, and only a
    // four-byte character counts as two UTF-16 units. A character is taken only while bytes + 4
    // stays under the buffer size, so even a four-byte one fits with its terminator.
    while (text[bytes] != '\0' && bytes + 4 < sizeof cut) {
        uint32_t length = 1;
        while ((static_cast<unsigned char>(text[bytes + length]) & 0xC0) == 0x80) {
            length++;
        }
        const uint32_t characterUnits = length == 4 ? 2 : 1;
        if (taken + characterUnits > units) {
            break;
        }
        taken += characterUnits;
        bytes += length;
    }
    snprintf(cut, sizeof cut, "%.*s", static_cast<int>(bytes), text);
}

} // namespace

DeviceChoice ChoiceAt(const DeviceList& list, int position) {
    DeviceChoice choice = {};
    if (position < 0 || position >= list.count) {
        return choice;
    }
    strcpy(choice.name, list.names[position]);
    // For the list "A", "B", "A", position 2 gives occurrence 1 (one "A" before it) and namesakes
    // 2.
    for (int n = 0; n < position; n++) {
        if (strcmp(list.names[n], choice.name) == 0) {
            choice.occurrence++;
        }
    }
    choice.namesakes = CountNamed(list, choice.name);
    return choice;
}

CloseResult CloseResultOf(uint32_t code) {
    return code == WINMM_STILL_PLAYING ? CLOSE_REFUSED : CLOSE_DONE;
}

int FindDevice(const DeviceList& list, const DeviceChoice& choice) {
    if (choice.name[0] == '\0') {
        return DEVICE_ABSENT;
    }
    int seen = 0;
    for (int n = 0; n < list.count; n++) {
        // The post-increment compares the count of earlier matches, so occurrence 0 takes the
        // first device of the name and occurrence 1 the second.
        if (strcmp(list.names[n], choice.name) == 0 && seen++ == choice.occurrence) {
            return n;
        }
    }
    return DEVICE_ABSENT;
}

bool SameApartFromNumber(const char* one, const char* other) {
    char plainOne[DEVICE_NAME_SIZE];
    char plainOther[DEVICE_NAME_SIZE];
    DropNumber(one, plainOne);
    DropNumber(other, plainOther);
    if (strcmp(plainOne, plainOther) == 0) {
        return true;
    }
    // A name at WinMM's length may have been cut: what is left of it must
    // begin the other.
    const size_t oneLength = strlen(plainOne);
    const size_t otherLength = strlen(plainOther);
    // Only a name of exactly DEVICE_NAME_UNITS can have been cut, and only the shorter plain form
    // is compared, as a prefix of the longer.
    if (Utf16Length(one) == DEVICE_NAME_UNITS && oneLength < otherLength) {
        return strncmp(plainOne, plainOther, oneLength) == 0;
    }
    if (Utf16Length(other) == DEVICE_NAME_UNITS && otherLength < oneLength) {
        return strncmp(plainOne, plainOther, otherLength) == 0;
    }
    return false;
}

int FindLostDevice(const DeviceList& list, const DeviceChoice& choice, bool& renamed) {
    renamed = false;
    if (choice.name[0] == '\0') {
        return DEVICE_ABSENT;
    }
    // A choice with namesakes 0 still needs one device of its name. While fewer are present than
    // recorded, the exact name is skipped and only a differently numbered name is sought.
    const int wanted = choice.namesakes > 0 ? choice.namesakes : 1;
    if (CountNamed(list, choice.name) >= wanted) {
        return FindDevice(list, choice);
    }
    int found = DEVICE_ABSENT;
    int candidates = 0;
    for (int n = 0; n < list.count; n++) {
        if (strcmp(list.names[n], choice.name) != 0 &&
            SameApartFromNumber(list.names[n], choice.name)) {
            found = n;
            candidates++;
        }
    }
    if (candidates != 1) {
        return DEVICE_ABSENT; // none, or two that could each be it
    }
    renamed = true;
    return found;
}

TypedNameMatch MatchTypedName(const DeviceList& list, const char* typed,
                              char (&name)[DEVICE_NAME_SIZE]) {
    CutToUnits(typed, DEVICE_NAME_UNITS, name);
    const int count = CountNamed(list, name);
    // A short typed name, or one whose cut form names exactly one device, is judged by presence
    // alone. A 40-unit name whose first 31 units match two devices is ambiguous.
    if (Utf16Length(typed) <= DEVICE_NAME_UNITS || count == 1) {
        return count > 0 ? TYPED_NAME_FOUND : TYPED_NAME_ABSENT;
    }
    return count == 0 ? TYPED_NAME_ABSENT : TYPED_NAME_AMBIGUOUS;
}

const char* FormatLongNameRefusal(const DeviceList& list, const char* typed, TypedNameMatch match) {
    char cut[DEVICE_NAME_SIZE];
    CutToUnits(typed, DEVICE_NAME_UNITS, cut);
    int length = snprintf(gDeviceText, sizeof gDeviceText,
                          match == TYPED_NAME_AMBIGUOUS
                              ? "Windows gives programs like Harkwell only the first %u "
                                "characters of a device's name, \"%s\", and several input "
                                "devices connected have that name."
                              : "Windows gives programs like Harkwell only the first %u "
                                "characters of a device's name, \"%s\", and no input device "
                                "connected has that name.",
                          DEVICE_NAME_UNITS, cut);
    // The lead-in goes before the first name and a comma before each later one; length adds up
    // snprintf's returns so each append starts where the last ended.
    const char* joint = " The input devices connected are: ";
    for (int n = 0; n < list.count; n++) {
        length += snprintf(gDeviceText + length, sizeof gDeviceText - static_cast<size_t>(length),
                           "%s\"%s\"", joint, list.names[n]);
        joint = ", ";
    }
    snprintf(gDeviceText + length, sizeof gDeviceText - static_cast<size_t>(length), "%s",
             list.count > 0 ? "." : " No input device is connected.");
    return gDeviceText;
}

// Shares gDeviceText with FormatLongNameRefusal, so either call overwrites the text the other
// returned.
const char* FormatAbsentDevice(const DeviceChoice& choice) {
    if (choice.name[0] == '\0') {
        snprintf(gDeviceText, sizeof gDeviceText, "No input device is connected.");
    } else {
        snprintf(gDeviceText, sizeof gDeviceText, "The input device \"%s\" is not connected.",
                 choice.name);
    }
    return gDeviceText;
}
