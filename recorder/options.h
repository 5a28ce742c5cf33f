// The command line: options that set the window up, and can start a
// recording, with nobody at the desk. Portable: no platform header.
#pragma once

#include <cstdint>

// The rates Harkwell records at, as the window lists them.
constexpr int RATE_COUNT = 5;
constexpr uint32_t RATES[RATE_COUNT] = {44100, 32000, 22050, 11025, 8000};

// The rate list's entry for a rate, or -1 for a rate not listed.
int RateEntry(uint32_t rate);
// The rate of an entry as the list shows it, valid until the next call.
const char* RateText(int entry);

// What the command line asks for. Texts point into the arguments; a text not
// given is null, a rate not given 0.
struct StartOptions {
    const char* device;
    uint32_t rate;
    const char* path;
    bool start;
};

// Results of ReadOptions.
constexpr int OPTIONS_OK = 0;
constexpr int OPTIONS_HELP = 1;  // show UsageText and do nothing else
constexpr int OPTIONS_WRONG = 2; // refused: OptionsError says why

// `arguments` are those after the program's name, in UTF-8.
int ReadOptions(int count, const char* const* arguments, StartOptions& options);
// Why ReadOptions refused the command line; the same words end every refusal.
const char* OptionsError();
// A refusal of a device the command line names that is not connected, or,
// with `why`, that cannot be chosen for that reason.
const char* NoDeviceError(const char* device, const char* why);
const char* UsageText();
