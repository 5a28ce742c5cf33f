// The command line, arguments separated by zero bytes: what is accepted is
// within its range, and a refusal says why.
#include "fuzz_checks.h"

#include "recorder/options.h"

#include <cstring>

namespace {

// Whether `text` is null or points into one of the arguments.
bool InArguments(const char* text, const char* const* arguments, int count) {
    // A null text skips the loop and is accepted by the return below.
    for (int n = 0; text != nullptr && n < count; n++) {
        // The end bound is inclusive, so a pointer to an argument's closing zero byte still
        // counts, such as an empty text taken from its end.
        if (text >= arguments[n] && text <= arguments[n] + strlen(arguments[n])) {
            return true;
        }
    }
    return text == nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr int MOST_ARGUMENTS = 16;
    const std::string line(reinterpret_cast<const char*>(data), size);
    const char* arguments[MOST_ARGUMENTS];
    int count = 0;
    // Each argument starts one past a zero byte. The bytes a, zero, b give "a" and "b", a trailing
    // zero adds an empty last argument, and an empty input still gives one empty argument. Past 16
    // arguments the rest is dropped.
    for (size_t at = 0; at <= line.size() && count < MOST_ARGUMENTS; at = line.find('\0', at) + 1) {
        arguments[count++] = line.c_str() + at;
        if (line.find('\0', at) == std::string::npos) {
            break;
        }
    }
    StartOptions options = {};
    const OptionsResult result = ReadOptions(count, arguments, options);
    if (result == OPTIONS_OK) {
        // A rate of zero passes, and any other rate must be found in the rate table.
        Require(options.rate == 0 || RateEntry(options.rate) >= 0, "a rate taken is listed");
        Require(options.silenceLevel >= LEAST_SILENCE_LEVEL &&
                    options.silenceLevel <= MOST_SILENCE_LEVEL,
                "a silence level taken is within its range");
        Require(options.silenceSeconds <= MOST_SILENCE_SECONDS,
                "a silence time taken is within its range");
        Require(InArguments(options.device, arguments, count) &&
                    InArguments(options.path, arguments, count),
                "texts taken are the arguments'");
    } else if (result == OPTIONS_WRONG) {
        const std::string why = OptionsError();
        Require(why.size() > 20, "a refusal says why");
        // Valid UTF-8 is demanded of the reason only when the whole line was valid.
        Require(IsValidUtf8(why) || !IsValidUtf8(line), "a refusal of valid text is valid UTF-8");
    } else {
        // Any other result is treated as a request for help, whose text must not be empty.
        Require(strlen(UsageText()) > 0, "help says how");
    }
    return 0;
}
