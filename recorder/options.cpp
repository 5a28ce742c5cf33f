#include "options_text.h"

#include <cstring>

namespace {

enum OptionKind { DEVICE, RATE, FILE_PATH, START, SILENCE_LEVEL, SILENCE_TIME, HELP, KIND_COUNT };

struct OptionName {
    const char* name;
    OptionKind kind;
    // What its value is called in a refusal; null for an option that takes none.
    const char* value;
};

const OptionName OPTION_NAMES[] = {
    {"device", DEVICE, "device name"},
    {"rate", RATE, "rate"},
    {"file", FILE_PATH, "file name"},
    {"start", START, nullptr},
    {"silence", SILENCE_LEVEL, "level in dBFS"},
    {"silencetime", SILENCE_TIME, "time"},
    {"help", HELP, nullptr},
    {"?", HELP, nullptr},
};

// An argument taken apart: /name, -name or --name, then :value or =value.
struct Argument {
    const OptionName* option; // null: not an option of ours
    int typedLength;          // of the prefix and name as typed, such as "--Rate"
    const char* attached;     // the value after ':' or '=', or null
};

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool SameLetters(const char* typed, const char* name, size_t length) {
    for (size_t n = 0; n < length; n++) {
        const char lower = typed[n] >= 'A' && typed[n] <= 'Z' ? typed[n] - 'A' + 'a' : typed[n];
        if (lower != name[n]) {
            return false;
        }
    }
    return true;
}

Argument Split(const char* text) {
    Argument argument = {nullptr, 0, nullptr};
    const char* name = text;
    if (text[0] == '-' && text[1] == '-') {
        name = text + 2;
    } else if (text[0] == '/' || text[0] == '-') {
        name = text + 1;
    } else {
        return argument;
    }
    const char* end = name;
    if (*end == '?') {
        end++;
    } else {
        while (IsLetter(*end)) {
            end++;
        }
    }
    if (*end != '\0' && *end != ':' && *end != '=') {
        return argument;
    }
    const size_t length = static_cast<size_t>(end - name);
    for (const OptionName& option : OPTION_NAMES) {
        if (length > 0 && strlen(option.name) == length && SameLetters(name, option.name, length)) {
            argument.option = &option;
        }
    }
    argument.typedLength = static_cast<int>(end - text);
    argument.attached = *end == '\0' ? nullptr : end + 1;
    return argument;
}

// Whether the text is these letters, in any case: a unit after a value.
bool IsUnit(const char* text, const char* letters) {
    return strlen(text) == strlen(letters) && SameLetters(text, letters, strlen(letters));
}

// Digits, as many as `most` allows; false if there are none or more.
bool ReadWhole(const char*& text, uint32_t most, uint32_t& value) {
    value = 0;
    const char* start = text;
    for (; *text >= '0' && *text <= '9'; text++) {
        value = value * 10 + static_cast<uint32_t>(*text - '0');
        if (value > most) {
            return false;
        }
    }
    return text > start;
}

// A level in dBFS, "-60", "-45.5" or "-60dB", as tenths; false if it is not
// one of the levels taken.
bool LevelFrom(const char* text, int32_t& tenths) {
    uint32_t whole = 0;
    uint32_t tenth = 0;
    if (*text++ != '-' || !ReadWhole(text, -LEAST_SILENCE_LEVEL / 10, whole)) {
        return false;
    }
    if (*text == '.') {
        text++;
        if (*text < '0' || *text > '9') {
            return false;
        }
        tenth = static_cast<uint32_t>(*text++ - '0');
    }
    tenths = -static_cast<int32_t>(whole * 10 + tenth);
    return (*text == '\0' || IsUnit(text, "db") || IsUnit(text, "dbfs")) &&
           tenths >= LEAST_SILENCE_LEVEL && tenths <= MOST_SILENCE_LEVEL;
}

// A time in whole seconds or minutes, "90", "90s" or "2min"; false if it is
// not one of the times taken.
bool TimeFrom(const char* text, uint32_t& seconds) {
    uint32_t count = 0;
    if (!ReadWhole(text, MOST_SILENCE_SECONDS, count)) {
        return false;
    }
    if (*text == '\0' || IsUnit(text, "s")) {
        seconds = count;
    } else if (IsUnit(text, "min")) {
        seconds = count * 60;
    } else {
        return false;
    }
    return seconds <= MOST_SILENCE_SECONDS;
}

int RateFrom(const char* text) {
    for (int entry = 0; entry < RATE_COUNT; entry++) {
        if (strcmp(text, RateText(entry)) == 0) {
            return entry;
        }
    }
    return -1;
}

} // namespace

int RateEntry(uint32_t rate) {
    for (int entry = 0; entry < RATE_COUNT; entry++) {
        if (RATES[entry] == rate) {
            return entry;
        }
    }
    return -1;
}

OptionsResult ReadOptions(int count, const char* const* arguments, StartOptions& options) {
    options = {};
    options.silenceLevel = DEFAULT_SILENCE_LEVEL;
    options.silenceSeconds = DEFAULT_SILENCE_SECONDS;
    // Asking for help is answered whatever else the command line holds.
    for (int n = 0; n < count; n++) {
        const Argument argument = Split(arguments[n]);
        if (argument.option && argument.option->kind == HELP && !argument.attached) {
            return OPTIONS_HELP;
        }
    }
    bool given[KIND_COUNT] = {};
    for (int n = 0; n < count; n++) {
        const char* text = arguments[n];
        const Argument argument = Split(text);
        const OptionName* option = argument.option;
        if (option == nullptr) {
            Refusal("\"%s\" is not an option of Harkwell.", QuotedArgument(text));
            return OPTIONS_WRONG;
        }
        if (given[option->kind]) {
            Refusal("The option %.*s is given twice.", argument.typedLength, text);
            return OPTIONS_WRONG;
        }
        given[option->kind] = true;
        if (option->value == nullptr) {
            if (argument.attached) {
                Refusal("The option %.*s takes no value: \"%s\".", argument.typedLength, text,
                        QuotedArgument(text));
                return OPTIONS_WRONG;
            }
            options.start = true;
            continue;
        }
        // A forgotten value must not swallow the next option: "/file /start".
        const char* value = argument.attached;
        if (value == nullptr && n + 1 < count && Split(arguments[n + 1]).option == nullptr) {
            value = arguments[++n];
        }
        if (value == nullptr || value[0] == '\0') {
            Refusal("The option %.*s needs a %s after it.", argument.typedLength, text,
                    option->value);
            return OPTIONS_WRONG;
        }
        if (option->kind == DEVICE) {
            options.device = value;
        } else if (option->kind == FILE_PATH) {
            options.path = value;
        } else if (option->kind == SILENCE_LEVEL) {
            if (!LevelFrom(value, options.silenceLevel)) {
                Refusal("\"%s\" is not a silence level that Harkwell takes: give it in dBFS, "
                        "from %d to %d, such as -60.",
                        QuotedArgument(value), LEAST_SILENCE_LEVEL / 10, MOST_SILENCE_LEVEL / 10);
                return OPTIONS_WRONG;
            }
        } else if (option->kind == SILENCE_TIME) {
            if (!TimeFrom(value, options.silenceSeconds)) {
                Refusal("\"%s\" is not a silence time that Harkwell takes: give whole seconds or "
                        "minutes, such as 90s or 2min, up to %u min; 0 turns the alarm off.",
                        QuotedArgument(value), MOST_SILENCE_SECONDS / 60);
                return OPTIONS_WRONG;
            }
        } else {
            const int entry = RateFrom(value);
            if (entry < 0) {
                Refusal("\"%s\" is not a rate that Harkwell records at: it records at %s Hz.",
                        QuotedArgument(value), RateList());
                return OPTIONS_WRONG;
            }
            options.rate = RATES[entry];
        }
    }
    return OPTIONS_OK;
}
