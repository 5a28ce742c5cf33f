// The remembered choices as the store gives them back, which may hold
// anything: what is taken is a text Harkwell could have written, or a
// listed rate; anything else is left out.
#include "fuzz_checks.h"

#include "recorder/options.h"
#include "recorder/remembered.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Three values: a kind and a length each, then their bytes in turn.
    if (size < 6) {
        return 0;
    }
    StoredValue values[3];
    size_t at = 6;
    for (int n = 0; n < 3; n++) {
        const uint32_t length =
            std::min<uint32_t>(data[2 * n + 1], static_cast<uint32_t>(size - at));
        values[n] = {static_cast<StoredKind>(data[2 * n] % 4), data + at, length};
        at += length;
    }
    const RememberedChoices choices = TakeStoredChoices(values[0], values[1], values[2]);
    Require(choices.rate == 0 || RateEntry(choices.rate) >= 0, "a rate taken is listed");
    Require(memchr(choices.device, '\0', sizeof choices.device) != nullptr &&
                memchr(choices.path, '\0', sizeof choices.path) != nullptr,
            "texts taken are ended");
    for (const char* text : {choices.device, choices.path}) {
        Require(IsValidUtf8(text), "a text taken is valid UTF-8");
        for (const char* c = text; *c != '\0'; c++) {
            Require(static_cast<unsigned char>(*c) >= 0x20 && *c != 0x7f,
                    "a text taken holds no control character");
        }
    }
    Require(Utf16Length(choices.device) <= DEVICE_NAME_UNITS, "a device taken fits WinMM's names");
    Require(choices.path[0] == '\0' || PathFits(choices.path), "a path taken fits Windows' paths");
    return 0;
}
