/*
 * Builds the command line's texts in fixed static buffers: refusals, the quoted argument, the rate
 * list and the usage text. Refusal writes gError, which OptionsError returns, and ends it with
 * REFUSAL_END; NoDeviceError and the option reading pass their quoted arguments into it. Each
 * function rewrites its own buffer, so a text it returns holds only until that function is called
 * again.
 */
#include "options_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

const char REFUSAL_END[] = "\n\nNothing has been recorded. Start Harkwell with /? for its options.";

// A quoted argument is cut after this many bytes, so that any refusal fits.
constexpr size_t QUOTED_MOST = 200;
// A refusal with room for the names of every device connected.
constexpr size_t MAX_REFUSAL = 4096;

// A refusal of the command line.
char gError[MAX_REFUSAL];
// The argument a refusal quotes.
char gQuoted[QUOTED_MOST + 4];
// The text of RateText.
char gRateText[16];
// The text of RateList.
char gRateList[64];
// The text of UsageText.
char gUsage[2048];

} // namespace

const char* RateList() {
    int length = 0;
    for (int entry = 0; entry < RATE_COUNT; entry++) {
        // The first rate takes no joint, the last " or " and the rest ", ", giving "44100, 32000,
        // 22050, 11025 or 8000".
        const char* joint = entry == 0 ? "" : entry + 1 == RATE_COUNT ? " or " : ", ";
        // snprintf returns the length it wrote, so each rate is appended where the previous one
        // ended; the five rates need 35 bytes of the 64.
        length += snprintf(gRateList + length, sizeof gRateList - static_cast<size_t>(length),
                           "%s%u", joint, RATES[entry]);
    }
    return gRateList;
}

const char* QuotedArgument(const char* text) {
    size_t length = strlen(text);
    const char* more = "";
    if (length > QUOTED_MOST) {
        length = QUOTED_MOST;
        // Backs off over continuation bytes (10xxxxxx) so that the cut falls where a UTF-8
        // character begins: if byte 200 continues a character begun at byte 199, length becomes
        // 199.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
            length--;
        }
        more = "...";
    }
    // gQuoted holds the 200 bytes kept, the "..." and the terminator.
    snprintf(gQuoted, sizeof gQuoted, "%.*s%s", static_cast<int>(length), text, more);
    return gQuoted;
}

const char* Refusal(const char* format, ...) {
    va_list values;
    va_start(values, format);
    // The formatted text is held short of REFUSAL_END's size, so the strcat after it always has
    // room: a long text is cut, never the ending.
    vsnprintf(gError, sizeof gError - sizeof REFUSAL_END, format, values);
    va_end(values);
    strcat(gError, REFUSAL_END);
    return gError;
}

const char* RateText(int entry) {
    snprintf(gRateText, sizeof gRateText, "%u", RATES[entry]);
    return gRateText;
}

const char* OptionsError() {
    return gError;
}

const char* NoDeviceError(const char* device, const char* why) {
    if (why != nullptr) {
        return Refusal("The input device \"%s\" cannot be chosen. %s", QuotedArgument(device), why);
    }
    return Refusal("The input device \"%s\" is not connected.", QuotedArgument(device));
}

const char* UsageText() {
    snprintf(gUsage, sizeof gUsage,
             "Harkwell records from an input device into a WAV archive. Its options set up the "
             "window as it opens:\n"
             "\n"
             "/device \"Line In (USB Audio)\"\n"
             "    the input device, by its name in the window's list\n"
             "/rate 22050\n"
             "    %s\n"
             "/file \"D:\\Radio\\archive.wav\"\n"
             "    the archive file\n"
             "/start\n"
             "    records at once, as if Start were pressed, making the archive's folder if it "
             "is missing; a device named with /device that is not connected yet is waited for\n"
             "/silence -50\n"
             "    the silence alarm's level in dBFS, from %d to %d (%d if not given): while both "
             "channels stay below it for the silence time, the caption says so, the window "
             "flashes once and the timeline marks it\n"
             "/silencetime 2min\n"
             "    the silence time, in seconds (90s) or minutes (2min); %u s if not given, 0 turns "
             "the alarm off\n"
             "/?\n"
             "    shows this text\n"
             "\n"
             "An option may also begin with - or --, in capitals or not, and take its value "
             "after : or =. Put a name with spaces in double quotes.",
             RateList(), LEAST_SILENCE_LEVEL / 10, MOST_SILENCE_LEVEL / 10,
             DEFAULT_SILENCE_LEVEL / 10, DEFAULT_SILENCE_SECONDS);
    return gUsage;
}
