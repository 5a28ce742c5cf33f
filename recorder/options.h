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

// The silence alarm as a run with nothing set has it: a live microphone or
// feed rarely stays below -60 dBFS for a minute; a muted or unplugged input,
// a dead feed and Windows' microphone privacy setting always do.
constexpr int32_t DEFAULT_SILENCE_LEVEL = -600; // tenths of a dBFS
constexpr uint32_t DEFAULT_SILENCE_SECONDS = 60;
// The levels and times the command line takes: from the conditioner's own
// least peak, -90.3 dBFS, which is quiet at -90, to well above any noise
// floor; a time up to a day, 0 turning the alarm off.
constexpr int32_t LEAST_SILENCE_LEVEL = -900;
constexpr int32_t MOST_SILENCE_LEVEL = -100;
constexpr uint32_t MOST_SILENCE_SECONDS = 24 * 60 * 60;

// What the command line asks for. Texts point into the arguments; a text not
// given is null, a rate not given 0, a silence alarm not set the default.
struct StartOptions {
    const char* device;
    uint32_t rate;
    const char* path;
    bool start;
    int32_t silenceLevel; // tenths of a dBFS
    uint32_t silenceSeconds;
};

enum OptionsResult {
    OPTIONS_OK,
    OPTIONS_HELP,  // show UsageText and do nothing else
    OPTIONS_WRONG, // refused: OptionsError says why
};

// `arguments` are those after the program's name, in UTF-8.
OptionsResult ReadOptions(int count, const char* const* arguments, StartOptions& options);
// Why ReadOptions refused the command line; the same words end every refusal.
const char* OptionsError();
// A refusal of a device the command line names that is not connected, or,
// with `why`, that cannot be chosen for that reason.
const char* NoDeviceError(const char* device, const char* why);
const char* UsageText();
