// The timeline's lines, times and file names.
#include "archive/label_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr LocalTime WHEN = {2026, 3, 9, 7, 5, 3, 60};

TEST(FormatLabel, Lines) {
    struct {
        LabelFacts facts;
        const char* line;
    } cases[] = {
        {{LABEL_START, 0, 44100, WHEN, 0, "Line In (USB Audio)", nullptr},
         "0.000000\t0.000000\tRecording started 2026-03-09T07:05:03+01:00, 44100 Hz, "
         "Line In (USB Audio)\n"},
        // A name cannot break the line apart.
        {{LABEL_START, 32768, 8000, WHEN, 0, "Mic\tone\r\nfront", nullptr},
         "4.096000\t4.096000\tRecording started 2026-03-09T07:05:03+01:00, 8000 Hz, "
         "Mic one  front\n"},
        {{LABEL_STOP, 98304, 44100, WHEN, 0, "ignored", nullptr},
         "2.229116\t2.229116\tRecording stopped 2026-03-09T07:05:03+01:00\n"},
        {{LABEL_GAP, 131072, 22050, WHEN, 8123, nullptr, nullptr},
         "5.944308\t5.944308\tGap: 8.123 s lost from 2026-03-09T07:05:03+01:00\n"},
        {{LABEL_STALL, 1, 11025, WHEN, 14002, nullptr, nullptr},
         "0.000091\t0.000091\tStall: no audio for 14.002 s from 2026-03-09T07:05:03+01:00\n"},
        {{LABEL_LOST_DEVICE, 1, 8000, WHEN, 30000, nullptr, nullptr},
         "0.000125\t0.000125\tDevice lost: 30.000 s lost from 2026-03-09T07:05:03+01:00\n"},
        // Plugged in elsewhere, it came back under Windows' numbered name.
        {{LABEL_LOST_DEVICE, 32768, 44100, WHEN, 4500, "Microphone (2- USB Audio)", nullptr},
         "0.743039\t0.743039\tDevice lost: 4.500 s lost from 2026-03-09T07:05:03+01:00, "
         "back as Microphone (2- USB Audio)\n"},
        // The last whole frame of a full 4 GB file; the other file by its own name.
        {{LABEL_GOES_ON, 1073709044, 44100, WHEN, 0, nullptr, "c:\\archive\\out-2.wav"},
         "24347.143855\t24347.143855\tRecording goes on in out-2.wav "
         "2026-03-09T07:05:03+01:00\n"},
        {{LABEL_CONTINUED, 0, 32000, WHEN, 0, "Mic", "c:\\archive\\out.wav"},
         "0.000000\t0.000000\tRecording continued from out.wav 2026-03-09T07:05:03+01:00, "
         "32000 Hz, Mic\n"},
        // A silence stands where it began, and where sound returned, with how long it lasted.
        {{LABEL_SILENCE, 98304, 44100, WHEN, 0, "ignored", nullptr},
         "2.229116\t2.229116\tSilence from 2026-03-09T07:05:03+01:00\n"},
        {{LABEL_SOUND, 2654208, 44100, WHEN, 57956, nullptr, nullptr},
         "60.186122\t60.186122\tSound returned 2026-03-09T07:05:03+01:00, after 57.956 s of "
         "silence\n"},
        // A recording a crash ended, and the audio it left that no header claimed.
        {{LABEL_NO_STOP, 98304, 44100, WHEN, 0, "ignored", nullptr},
         "2.229116\t2.229116\tRecording ended without a Stop (the program or the computer "
         "stopped), last heard of 2026-03-09T07:05:03+01:00\n"},
        {{LABEL_NO_STOP, 98304, 44100, WHEN, 0, nullptr, nullptr, nullptr, 0, false},
         "2.229116\t2.229116\tRecording ended without a Stop (the program or the computer "
         "stopped)\n"},
        {{LABEL_UNCONFIRMED, 0, 44100, WHEN, 743, nullptr, nullptr},
         "0.000000\t0.000000\tAudio written but not confirmed: 0.743 s from here\n"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(FormatLabel(c.facts).text, c.line);
    }
}

// The marks of the clocks: the wall clock to the millisecond, the PC's
// clock set, the UTC offset changed, the device's clock told on its own and
// at the stop.
TEST(FormatLabel, ClockMarks) {
    LocalTime hour = {2026, 3, 29, 3, 0, 0, 120};
    const auto line = [&hour](LabelKind kind, ClockFacts clock, uint32_t rate = 44100) {
        LabelFacts facts = {kind, 44100, rate, hour, 0, nullptr, nullptr};
        facts.clock = clock;
        return std::string(FormatLabel(facts).text);
    };
    EXPECT_EQ(line(LABEL_WALL_CLOCK, {}),
              "1.000000\t1.000000\tWall clock 2026-03-29T03:00:00.000+02:00\n");
    hour.millisecond = 7;
    EXPECT_EQ(line(LABEL_CLOCK_STEP, {12345, 0, false, 0}),
              "1.000000\t1.000000\tPC clock set forward by 12.345 s, now "
              "2026-03-29T03:00:00.007+02:00\n");
    EXPECT_EQ(line(LABEL_CLOCK_STEP, {-3600000, 0, false, 0}),
              "1.000000\t1.000000\tPC clock set back by 3600.000 s, now "
              "2026-03-29T03:00:00.007+02:00\n");
    EXPECT_EQ(line(LABEL_OFFSET_CHANGE, {0, 60, false, 0}),
              "1.000000\t1.000000\tUTC offset changed from +01:00 to +02:00, now "
              "2026-03-29T03:00:00.007+02:00\n");
    EXPECT_EQ(line(LABEL_DEVICE_CLOCK, {0, 0, true, 1234}, 8000),
              "5.512500\t5.512500\tDevice clock 1.001234 of 8000 Hz: 106.6 s a day fast\n");
    EXPECT_EQ(line(LABEL_STOP, {0, 0, true, 43}),
              "1.000000\t1.000000\tRecording stopped 2026-03-29T03:00:00+02:00, device clock "
              "1.000043 of 44100 Hz: 3.7 s a day fast\n");
    EXPECT_EQ(line(LABEL_STOP, {0, 0, true, -120}),
              "1.000000\t1.000000\tRecording stopped 2026-03-29T03:00:00+02:00, device clock "
              "0.999880 of 44100 Hz: 10.4 s a day slow\n");
}

TEST(FormatLocalTime, OffsetsEitherSideOfUtc) {
    struct {
        int32_t offset;
        const char* text;
    } cases[] = {
        {0, "2026-12-31T23:59:59+00:00"},   {60, "2026-12-31T23:59:59+01:00"},
        {345, "2026-12-31T23:59:59+05:45"}, {-210, "2026-12-31T23:59:59-03:30"},
        {-30, "2026-12-31T23:59:59-00:30"}, {-720, "2026-12-31T23:59:59-12:00"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(FormatLocalTime({2026, 12, 31, 23, 59, 59, c.offset}).text, c.text);
    }
    EXPECT_STREQ(FormatLocalTime({2027, 1, 2, 3, 4, 5, 0}).text, "2027-01-02T03:04:05+00:00");
}

// A label's start times the rate, rounded, is its frame again: at every rate,
// from the first frame to the last a 4 GB file holds.
TEST(FormatLabel, StartFindsItsFrameAtEveryRate) {
    const uint32_t frames[] = {0,     1,       2,         32767,      32768,     44099,
                               44100, 1234567, 536870911, 1073709044, 1073741812};
    for (uint32_t rate : {44100u, 32000u, 22050u, 11025u, 8000u}) {
        for (uint32_t frame : frames) {
            const std::string line =
                FormatLabel({LABEL_STOP, frame, rate, WHEN, 0, nullptr, nullptr}).text;
            uint64_t microseconds = 0;
            ASSERT_TRUE(
                ParseLabelStart(line.c_str(), static_cast<uint32_t>(line.find('\n')), microseconds))
                << line;
            EXPECT_EQ((microseconds * rate + 500000) / 1000000, frame) << line;
        }
    }
}

// What is taken for a label line, so that a label file is appended to and any
// other file left alone.
TEST(ParseLabelStart, LabelLinesAndOthers) {
    struct {
        const char* line;
        bool isLabel;
        uint64_t microseconds;
    } cases[] = {
        {"12.345678\t12.345678\tRecording started", true, 12345678},
        {"0\t0\t", true, 0},
        {"1.5\t2.25\tregion", true, 1500000},
        {"3.1234567\t3.1234567\textra digits are dropped", true, 3123456},
        {"7.000000\t7.000000\tline from another editor\r", true, 7000000},
        {"shopping list", false, 0},
        {"", false, 0},
        {"1.0 1.0 spaces", false, 0},
        {"1.0\t1.0", false, 0},
        {"\t1.0\tno start", false, 0},
        {"2.0\t1.0\tends before it starts", false, 0},
        {"-1.0\t1.0\tnegative", false, 0},
        {"RIFF\x24\x00", false, 0},
    };
    for (const auto& c : cases) {
        uint64_t microseconds = 0;
        const std::string line = c.line;
        EXPECT_EQ(ParseLabelStart(line.c_str(), static_cast<uint32_t>(line.size()), microseconds),
                  c.isLabel)
            << line;
        if (c.isLabel) {
            EXPECT_EQ(microseconds, c.microseconds) << line;
        }
    }
}

// A recording's last label tells whether it reached its end.
TEST(LabelEndsRecording, StopsSeamsAndEndsFoundOnly) {
    struct {
        const char* line;
        bool ends;
    } cases[] = {
        {"2.229116\t2.229116\tRecording stopped 2026-03-09T07:05:03+01:00", true},
        {"24347.143855\t24347.143855\tRecording goes on in out-2.wav 2026-03-09", true},
        {"86.0\t86.0\tRecording ended without a Stop (the program or the computer stopped), "
         "last heard of 2026-03-09T07:05:03+01:00",
         true},
        {"0.000000\t0.000000\tRecording started 2026-03-09T07:05:03+01:00, 44100 Hz, Mic", false},
        {"5.944308\t5.944308\tGap: 8.123 s lost from 2026-03-09T07:05:03+01:00", false},
        {"1.0\t1.0\tRecording stopped", false}, // a text of its own, not our stop
        {"Recording stopped 2026", false},
        {"1.0\t1.0", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LabelEndsRecording(c.line, static_cast<uint32_t>(strlen(c.line))), c.ends)
            << c.line;
    }
}

// What a crash leaves of a label file's first write is started anew; any
// other file without a line end is not ours.
TEST(IsCutOffLabel, ZerosAndTornLinesOnly) {
    struct {
        std::string bytes;
        bool cutOff;
    } cases[] = {
        {"", true},
        {std::string(85, '\0'), true},
        {"0.000000\t0.000000\tRecording sta", true},
        {"0.0000", true},
        {std::string("0.000000\t0.0") + std::string(70, '\0'), true},
        {"12.5\t12.5\tRecording started 2026-03-09T07:05:03+01:00, 44100 Hz, Mic\xc3\xa9", true},
        {"shopping list", false},
        {"RIFF\x24\x00\x00\x00WAVE", false},
        {std::string("0.0\t\0\0\t0.0", 10), false}, // zeros within, not only after
        {"0.0\t\t", false},
        {"1.2.3", false},
        {"0.0\t0.0\ttext\r", false},
        {"\t0.0", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsCutOffLabel(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.cutOff)
            << c.bytes;
    }
}

// A label of another timeline moved to where its audio now stands is one
// whole line of valid UTF-8, whatever that timeline held: its line end kept
// at the longest length read back, control characters spaced, bytes that
// start no character marked, a character never cut in two.
TEST(MoveLabel, AlwaysOneWholeLine) {
    const std::string longest = "0\t0\t" + std::string(1019, 'x');
    // Three bytes a character: the line's room ends inside one.
    std::string wide = "0\t0\t";
    while (wide.size() < 1023 - 2) {
        wide += "\xe8\xaa\x9e";
    }
    struct {
        std::string line;
        uint32_t frames;
        std::string moved;
    } cases[] = {
        {"1.5\t1.5\tGap: 1.500 s lost", 8000, "1.000000\t1.000000\tGap: 1.500 s lost\n"},
        {"0\t0\tStall\r", 0, "0.000000\t0.000000\tStall\n"},
        {"0\t0\ta\tb\rc\x1b[2J\x7f", 0, "0.000000\t0.000000\ta b c [2J \n"},
        {"0\t0\t\xff\xc3(\xe0\x80\x80\xed\xa0\x80\xc3\xa9", 0,
         "0.000000\t0.000000\t?\?(?\?????\xc3\xa9\n"},
        {longest, 80000000, "10000.000000\t10000.000000\t" + std::string(1024 - 28, 'x') + "\n"},
        {wide, 80000000,
         "10000.000000\t10000.000000\t" + wide.substr(4, (1024 - 28) / 3 * 3) + "\n"},
    };
    for (const auto& c : cases) {
        LabelLine moved;
        ASSERT_TRUE(
            MoveLabel(c.line.data(), static_cast<uint32_t>(c.line.size()), c.frames, 8000, moved))
            << c.line;
        EXPECT_EQ(moved.text, c.moved) << c.line;
    }
}

// A name or the system's words longer than a label keeps are cut at a
// character's start, so that a long name in another script leaves no broken
// character in the timeline.
TEST(FormatLabel, LongNamesCutAtACharacter) {
    // One letter, then three bytes a character: the 255 bytes kept end inside one.
    std::string name = "a";
    for (int n = 0; n < 100; n++) {
        name += "\xe8\xaa\x9e";
    }
    LabelFacts facts = {LABEL_START, 0, 8000, WHEN, 0, name.c_str(), nullptr};
    const std::string line = FormatLabel(facts).text;
    const std::string start = "0.000000\t0.000000\tRecording started 2026-03-09T07:05:03+01:00, "
                              "8000 Hz, ";
    EXPECT_EQ(line, start + name.substr(0, 1 + 254 / 3 * 3) + "\n");
    facts = {LABEL_OUT_OF_REACH, 0, 8000, WHEN, 2000, nullptr, nullptr, name.c_str()};
    EXPECT_NE(std::string(FormatLabel(facts).text).find(name.substr(0, 1 + 254 / 3 * 3) + "\n"),
              std::string::npos);
}

TEST(LabelFileName, BesideTheArchive) {
    struct {
        const char* archive;
        const char* labels;
    } cases[] = {
        {"c:\\archive\\output.wav", "c:\\archive\\output.labels.txt"},
        {"c:\\archive\\output-2.wav", "c:\\archive\\output-2.labels.txt"},
        {"D:\\Radio\\LOG.WAV", "D:\\Radio\\LOG.labels.txt"},
        {"take.Wav", "take.labels.txt"},
        {"c:\\archive\\recording", "c:\\archive\\recording.labels.txt"},
        {"c:\\archive\\take.raw", "c:\\archive\\take.raw.labels.txt"},
        {"c:\\archive\\take.wave", "c:\\archive\\take.wave.labels.txt"},
        {"c:\\sound.wav\\take", "c:\\sound.wav\\take.labels.txt"},
        {"c:\\archive\\.wav", "c:\\archive\\.wav.labels.txt"},
        {"Z\xc3\xbcrich.wav", "Z\xc3\xbcrich.labels.txt"},
    };
    for (const auto& c : cases) {
        char labels[64];
        ASSERT_TRUE(LabelFileName(c.archive, labels, sizeof labels)) << c.archive;
        EXPECT_STREQ(labels, c.labels);
    }
    char tight[sizeof "a.labels.txt"];
    EXPECT_TRUE(LabelFileName("a.wav", tight, sizeof tight));
    EXPECT_FALSE(LabelFileName("ab.wav", tight, sizeof tight));
}

} // namespace
