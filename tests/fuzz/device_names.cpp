// Device names as the system gives them and as a user types them, one a
// line, the typed one first: a name chosen is WinMM's, cut at a character,
// and found only among the devices there.
#include "fuzz_checks.h"

#include "archive/wav_header.h"
#include "capture/device_names.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The typed name ends at the first line end or zero byte; with neither, both finds give npos
    // and the whole text is the typed name.
    const std::string typed = text.substr(0, std::min(text.find('\n'), text.find('\0')));
    static DeviceList list;
    list.count = 0;
    // Each line end starts one device name that runs to the next line end. With ab, line end, cd,
    // line end, ef, the list is cd and ef, and a trailing line end adds an empty name.
    for (size_t at = text.find('\n'); at != std::string::npos && list.count < MAX_DEVICES;
         at = text.find('\n', at + 1)) {
        const std::string name = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
        // The copy is cut to the buffer, possibly inside a character, and it stops at any zero
        // byte.
        snprintf(list.names[list.count++], DEVICE_NAME_SIZE, "%s", name.c_str());
    }
    char name[DEVICE_NAME_SIZE];
    const TypedNameMatch match = MatchTypedName(list, typed.c_str(), name);
    // The chosen name must be a prefix of the typed one, and the empty name is always such a
    // prefix.
    Require(strncmp(name, typed.c_str(), strlen(name)) == 0, "the name chosen is the one typed");
    if (IsValidUtf8(typed)) {
        Require(IsValidUtf8(name), "the name chosen is cut at a character");
        Require(Utf16Length(name) <= DEVICE_NAME_UNITS, "the name chosen is as long as WinMM's");
    }
    bool listed = false;
    for (int n = 0; n < list.count; n++) {
        listed = listed || strcmp(list.names[n], name) == 0;
    }
    Require(match != TYPED_NAME_FOUND || listed, "a name found is a device's");
    if (match != TYPED_NAME_FOUND) {
        Require(strlen(FormatLongNameRefusal(list, typed.c_str(), match)) > 0,
                "a refusal says why");
    }
    for (int position = 0; position < list.count; position++) {
        const DeviceChoice choice = ChoiceAt(list, position);
        // Empty names are exempt; any other choice taken from a list must lead back to its own
        // position, with duplicates told apart.
        Require(choice.name[0] == '\0' || FindDevice(list, choice) == position,
                "a device chosen is found where it was");
        bool renamed = false;
        const int found = FindLostDevice(list, choice, renamed);
        Require(found == DEVICE_ABSENT || (found >= 0 && found < list.count),
                "a lost device is found among those there");
        // These results are not checked; the calls only run the code on every name.
        FormatAbsentDevice(choice);
        SameApartFromNumber(choice.name, typed.c_str());
    }
    return 0;
}
