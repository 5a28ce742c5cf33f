// The command line's options, as the arguments Windows' own quoting rules
// give: what each command line asks for, or the refusal it gets.
#include "recorder/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every refusal's text ends with this after the sentence naming what is wrong, so the expected
// sentences below have it appended.
const std::string END = "\n\nNothing has been recorded. Start Harkwell with /? for its options.";

// A missing pointer shows as "(none)", so an absent device or path can be compared with an
// expected absence as strings, without dereferencing null.
std::string Text(const char* text) {
    return text ? text : "(none)";
}

// A command line, and the refusal it gets.
struct RefusedLine {
    // These are the arguments alone, with no program name: the first entry is already an option.
    std::vector<const char*> arguments;
    // This is the refusal's sentence without END.
    std::string error;
};

// The array's length is deduced, so each table of refusals can be passed whole.
template <size_t N>
void ExpectRefused(const RefusedLine (&cases)[N]) {
    for (const RefusedLine& c : cases) {
        StartOptions options;
        EXPECT_EQ(ReadOptions(static_cast<int>(c.arguments.size()), c.arguments.data(), options),
                  OPTIONS_WRONG)
            << c.error;
        // OptionsError gives the text of the refusal just made, so it is read straight after the
        // call and before the next case's call.
        EXPECT_EQ(OptionsError(), c.error + END);
    }
}

TEST(ReadOptions, CommandLinesAndWhatTheyAskFor) {
    struct {
        // device and path expect nullptr, and rate expects 0, when the line does not give them.
        std::vector<const char*> arguments;
        const char* device;
        uint32_t rate;
        const char* path;
        bool start;
    } cases[] = {
        {{}, nullptr, 0, nullptr, false},
        {{"/start"}, nullptr, 0, nullptr, true},
        {{"/device", "Line In (USB Audio)", "/rate", "22050", "/file", "D:\\Radio\\a b.wav",
          "/start"},
         "Line In (USB Audio)",
         22050,
         "D:\\Radio\\a b.wav",
         true},
        // Either spelling, any case, the value after ':' or '=' (the first of them only).
        {{"--DEVICE=Mic", "-Rate:8000", "/FILE:c:\\x=y.wav", "--Start"},
         "Mic",
         8000,
         "c:\\x=y.wav",
         true},
        {{"/rate=11025", "--file", "relative.wav"}, nullptr, 11025, "relative.wav", false},
        {{"/device", "\xD0\x9C\xD0\xB8\xD0\xBA\xD1\x80\xD0\xBE\xD1\x84\xD0\xBE\xD0\xBD (USB)"},
         "\xD0\x9C\xD0\xB8\xD0\xBA\xD1\x80\xD0\xBE\xD1\x84\xD0\xBE\xD0\xBD (USB)",
         0,
         nullptr,
         false},
        // A value that merely looks like an option of someone else's is a value.
        {{"/device", "-Line-", "/file", "/archive/x.wav"}, "-Line-", 0, "/archive/x.wav", false},
    };
    for (const auto& c : cases) {
        // Every field starts stale, so each expectation proves that ReadOptions sets the field
        // even when the line leaves it out: device and path back to null, rate to 0, start to
        // false, and the silence fields to their defaults.
        StartOptions options = {"stale", 1, "stale", true, 0, 1};
        const int result =
            ReadOptions(static_cast<int>(c.arguments.size()), c.arguments.data(), options);
        const std::string line = c.arguments.empty() ? "(none)" : c.arguments[0];
        // ASSERT ends the test at the first line refused and shows OptionsError's reason, instead
        // of checking fields from a failed read.
        ASSERT_EQ(result, OPTIONS_OK) << line << ": " << OptionsError();
        EXPECT_EQ(Text(options.device), Text(c.device)) << line;
        EXPECT_EQ(options.rate, c.rate) << line;
        EXPECT_EQ(Text(options.path), Text(c.path)) << line;
        EXPECT_EQ(options.start, c.start) << line;
        // No case here gives a silence option, so the defaults must be in place.
        EXPECT_EQ(options.silenceLevel, DEFAULT_SILENCE_LEVEL) << line;
        EXPECT_EQ(options.silenceSeconds, DEFAULT_SILENCE_SECONDS) << line;
    }
}

// The silence alarm's level in dBFS, to the tenth, and its time in seconds
// or minutes, in any case; the alarm's defaults for what is not given.
TEST(ReadOptions, SilenceAlarm) {
    struct {
        std::vector<const char*> arguments;
        // The level is held in tenths of a dB, so -45.5 becomes -455. Minutes count 60 s each, so
        // 2MIN becomes 120 and 1440min becomes 86400.
        int32_t level;
        uint32_t seconds;
    } cases[] = {
        {{"/silence", "-50"}, -500, 60},
        {{"/silence:-45.5", "/silencetime", "90s"}, -455, 90},
        {{"--SILENCE=-90dBFS", "-SilenceTime:2MIN"}, -900, 120},
        {{"/silence", "-10dB", "/silencetime", "1440min"}, -100, 86400},
        {{"/silencetime", "0"}, -600, 0},
        {{"/silencetime", "45"}, -600, 45},
        {{"/silencetime", "86400s", "/start"}, -600, 86400},
    };
    // Each line also checks the default of the option it leaves out: -600 when only a time is
    // given, and 60 when only a level is.
    for (const auto& c : cases) {
        StartOptions options;
        ASSERT_EQ(ReadOptions(static_cast<int>(c.arguments.size()), c.arguments.data(), options),
                  OPTIONS_OK)
            << c.arguments[0] << ": " << OptionsError();
        EXPECT_EQ(options.silenceLevel, c.level) << c.arguments[0];
        EXPECT_EQ(options.silenceSeconds, c.seconds) << c.arguments[0];
    }
    // The usage text must carry the same examples, range and defaults that the table accepts.
    const std::string usage = UsageText();
    EXPECT_NE(usage.find("/silence -50\n"), std::string::npos) << usage;
    EXPECT_NE(usage.find("from -90 to -10 (-60 if not given)"), std::string::npos) << usage;
    EXPECT_NE(usage.find("/silencetime 2min\n"), std::string::npos) << usage;
    EXPECT_NE(usage.find("60 s if not given, 0 turns the alarm off"), std::string::npos) << usage;
}

// A help option wins over every other argument, even an unknown one before it, as /bogus --help
// shows.
TEST(ReadOptions, HelpIsAnsweredWhateverElseIsGiven) {
    const std::vector<std::vector<const char*>> lines = {
        {"/?"}, {"-?"}, {"--help"}, {"/HELP"}, {"/start", "/?"}, {"/bogus", "--help"},
    };
    for (const auto& arguments : lines) {
        StartOptions options;
        EXPECT_EQ(ReadOptions(static_cast<int>(arguments.size()), arguments.data(), options),
                  OPTIONS_HELP)
            << arguments.back();
    }
    EXPECT_NE(std::string(UsageText()).find("/start"), std::string::npos);
}

// A file name standing alone, with no option before it, is refused like an unknown option. A
// repeated option is named as typed the second time, whatever spelling or case it uses. /file
// /start is refused, while /file /archive/x.wav was accepted earlier: only a real option is kept
// from being taken as a value.
TEST(ReadOptions, RefusalsNameWhatIsWrong) {
    const RefusedLine cases[] = {
        {{"/bogus"}, "\"/bogus\" is not an option of Harkwell."},
        {{"/start", "c:\\archive\\output.wav"},
         "\"c:\\archive\\output.wav\" is not an option of Harkwell."},
        {{"-"}, "\"-\" is not an option of Harkwell."},
        {{"/start!"}, "\"/start!\" is not an option of Harkwell."},
        {{"/rate", "12345"},
         "\"12345\" is not a rate that Harkwell records at: it records at 44100, 32000, 22050, "
         "11025 or 8000 Hz."},
        {{"/rate:44.1k"},
         "\"44.1k\" is not a rate that Harkwell records at: it records at 44100, 32000, 22050, "
         "11025 or 8000 Hz."},
        {{"/Rate"}, "The option /Rate needs a rate after it."},
        // The value forgotten: the next option is not taken for it.
        {{"/file", "/start"}, "The option /file needs a file name after it."},
        {{"--file="}, "The option --file needs a file name after it."},
        {{"/device", ""}, "The option /device needs a device name after it."},
        {{"/start:now"}, "The option /start takes no value: \"/start:now\"."},
        {{"/rate", "8000", "--RATE", "8000"}, "The option --RATE is given twice."},
        {{"/start", "-start"}, "The option -start is given twice."},
        {{"/silence", "-60", "/SILENCE", "-50"}, "The option /SILENCE is given twice."},
        {{"/silence", "/start"}, "The option /silence needs a level in dBFS after it."},
        {{"/silencetime"}, "The option /silencetime needs a time after it."},
    };
    ExpectRefused(cases);
}

// A level or time out of range, or not a level or time at all, is refused
// with what it should be.
TEST(ReadOptions, SilenceRefusalsSayWhatIsTaken) {
    // The level must lie from -90 to -10 inclusive, with at most one decimal. -90.1 and -9.9 fall
    // just outside, -0 is above the top, -60.25 has a second decimal, and -60. has no digit after
    // its point. Only dB or dBFS written directly against the number is taken as a unit.
    const std::string level = "\" is not a silence level that Harkwell takes: give it in dBFS, "
                              "from -90 to -10, such as -60.";
    // A time takes s, min or no unit, up to 86400 s, which is 1440 min. 86401 and 1441min are just
    // over, and 99999999999999s, too large for 32 bits, is refused as well instead of passing as a
    // smaller number.
    const std::string time = "\" is not a silence time that Harkwell takes: give whole seconds "
                             "or minutes, such as 90s or 2min, up to 1440 min; 0 turns the alarm "
                             "off.";
    const RefusedLine cases[] = {
        // Below full scale, and above the conditioner's own least peak.
        {{"/silence", "60"}, "\"60" + level},
        {{"/silence", "-90.1"}, "\"-90.1" + level},
        {{"/silence", "-100"}, "\"-100" + level},
        {{"/silence", "-9.9"}, "\"-9.9" + level},
        {{"/silence", "-0"}, "\"-0" + level},
        {{"/silence", "-60.25"}, "\"-60.25" + level},
        {{"/silence", "-60."}, "\"-60." + level},
        {{"/silence", "-60 dB"}, "\"-60 dB" + level},
        {{"/silence", "-60dBA"}, "\"-60dBA" + level},
        {{"/silence", "-"}, "\"-" + level},
        {{"/silencetime", "1.5min"}, "\"1.5min" + time},
        {{"/silencetime", "2h"}, "\"2h" + time},
        {{"/silencetime", "-5"}, "\"-5" + time},
        {{"/silencetime", "min"}, "\"min" + time},
        {{"/silencetime", "86401"}, "\"86401" + time},
        {{"/silencetime", "1441min"}, "\"1441min" + time},
        {{"/silencetime", "99999999999999s"}, "\"99999999999999s" + time},
    };
    ExpectRefused(cases);
}

// A very long argument is quoted in part, cut between two characters.
TEST(ReadOptions, LongArgumentIsQuotedInWholeCharacters) {
    // The name is "x" followed by 150 two-byte characters, 301 bytes in all. The leading "x" puts
    // every character boundary at an odd byte count.
    std::string name;
    for (int n = 0; n < 150; n++) {
        name += "\xD0\x96"; // two bytes a character: the cut falls inside one
    }
    name = "x" + name;
    const std::vector<const char*> arguments = {"/rate", name.c_str()};
    StartOptions options;
    ASSERT_EQ(ReadOptions(2, arguments.data(), options), OPTIONS_WRONG);
    const std::string error = OptionsError();
    // The error opens with a quote mark, so the quoted part runs from byte 1 up to the "...\""
    // that marks the cut.
    const std::string quoted = error.substr(1, error.find("...\"") - 1);
    // 199 = 1 + 2 * 99, the "x" and 99 whole characters, so no character is split.
    EXPECT_EQ(quoted.size(), 199u);
    // The quoted part must be the argument's own start, not text built some other way.
    EXPECT_EQ(name.compare(0, quoted.size(), quoted), 0);
    // NoDeviceError cuts a device name the same way. Given no reason it says the device is not
    // connected; given a reason it says the device cannot be chosen and appends the reason.
    EXPECT_EQ(std::string(NoDeviceError(name.c_str(), nullptr)),
              "The input device \"" + quoted + "...\" is not connected." + END);
    EXPECT_EQ(std::string(NoDeviceError(name.c_str(), "Why.")),
              "The input device \"" + quoted + "...\" cannot be chosen. Why." + END);
}

} // namespace
