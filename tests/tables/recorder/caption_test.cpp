// The caption's text for each state of a recording.
#include "recorder/caption.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The most urgent news wins; the others are told together. Lost time is
// rounded to the nearest tenth.
TEST(FormatCaption, Texts) {
    // Each case pairs one complete set of facts with the one caption it must give. The facts are
    // written positionally, so a case fills every field in declaration order, using false, 0 or
    // nullptr for news that is absent.
    struct {
        // The expected texts show what each position holds, mostly a flag and its number: no audio
        // and its seconds, monitoring, the gap count and lost milliseconds, disk full and its
        // minutes, the two timeline notes, input lost and its seconds, the awaited device's name,
        // silence and its seconds, diskSlow with waitingSeconds, and saving with savingSeconds.
        CaptionFacts facts;
        // Lost milliseconds are rounded to a tenth of a second: 2560 gives 2.6, 2549 gives 2.5, 20
        // gives 0.0, and 4294967295 gives 4294967.3. Silence is cut down rather than rounded: 479
        // s gives 7 min, 3599 s gives 59 min, and 33179 s gives 9 h 12 min with 59 s dropped. A
        // whole hour shows no minutes.
        const char* text;
    } cases[] = {
        {{false, 0, false, 0, 0, false, 0, false, false, false, 0, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell"},
        {{false, 0, false, 1, 2560, false, 0, false, false, false, 0, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell - 1 gap, 2.6 s lost"},
        {{false, 0, false, 2, 2549, false, 0, false, false, false, 0, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell - 2 gaps, 2.5 s lost"},
        {{false, 0, false, 1, 20, false, 0, false, false, false, 0, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell - 1 gap, 0.0 s lost"},
        {{false, 0, false, 3, 4294967295u, false, 0, false, false, false, 0, nullptr, false, 0,
          false, 0, false, 0},
         "Harkwell - 3 gaps, 4294967.3 s lost"},
        {{false, 0, true, 0, 0, false, 0, false, false, false, 0, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell - monitoring, nothing is stored"},
        {{false, 0, true, 1, 900, true, 3, true, false, false, 0, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell - monitoring, nothing is stored"},
        {{true, 14, false, 0, 0, false, 0, false, false, false, 0, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell - no audio for 14 s"},
        {{true, 2, true, 5, 100, true, 0, false, true, false, 0, nullptr, false, 0, false, 0, false,
          0},
         "Harkwell - no audio for 2 s"},
        {{false, 0, false, 0, 0, true, 52, false, false, false, 0, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell - disk full in 52 min"},
        {{false, 0, false, 0, 0, true, 0, false, false, false, 0, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell - disk full in 0 min"},
        {{false, 0, false, 1, 2560, true, 9, false, false, false, 0, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell - 1 gap, 2.6 s lost, disk full in 9 min"},
        {{false, 0, false, 0, 0, false, 0, true, false, false, 0, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell - timeline not kept: its file cannot be written"},
        {{false, 0, false, 0, 0, false, 0, false, true, false, 0, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell - timeline not kept: its file name is taken"},
        {{false, 0, false, 12, 123456, true, 59, true, false, false, 0, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell - 12 gaps, 123.5 s lost, disk full in 59 min, timeline not kept: its file "
         "cannot be written"},
        {{false, 0, false, 0, 0, false, 0, false, false, true, 14, nullptr, false, 0, false, 0,
          false, 0},
         "Harkwell - input lost for 14 s"},
        {{true, 9, true, 2, 300, true, 5, true, false, true, 0, nullptr, false, 0, false, 0, false,
          0},
         "Harkwell - input lost for 0 s"},
        // Waiting for the device is no loss, nor silence.
        {{false, 0, false, 0, 0, false, 0, false, false, false, 0, "Line In (USB Audio)", false, 0,
          false, 0, false, 0},
         "Harkwell - waiting for Line In (USB Audio)"},
        {{true, 3, true, 1, 100, true, 5, true, false, false, 0,
          "\xD0\x9C\xD0\xB8\xD0\xBA 100% (USB)", false, 0, false, 0, false, 0},
         "Harkwell - waiting for \xD0\x9C\xD0\xB8\xD0\xBA 100% (USB)"},
        // A silence under way: seconds under a minute, then minutes, then hours
        // and minutes; before the other notes, even while monitoring, and
        // under the alarms that say no audio comes at all.
        {{false, 0, false, 0, 0, false, 0, false, false, false, 0, nullptr, true, 59, false, 0,
          false, 0},
         "Harkwell - silent for 59 s"},
        {{false, 0, false, 0, 0, false, 0, false, false, false, 0, nullptr, true, 60, false, 0,
          false, 0},
         "Harkwell - silent for 1 min"},
        {{false, 0, false, 0, 0, false, 0, false, false, false, 0, nullptr, true, 479, false, 0,
          false, 0},
         "Harkwell - silent for 7 min"},
        {{false, 0, false, 0, 0, false, 0, false, false, false, 0, nullptr, true, 3599, false, 0,
          false, 0},
         "Harkwell - silent for 59 min"},
        {{false, 0, false, 0, 0, false, 0, false, false, false, 0, nullptr, true, 3600, false, 0,
          false, 0},
         "Harkwell - silent for 1 h"},
        {{false, 0, false, 0, 0, false, 0, false, false, false, 0, nullptr, true, 33179, false, 0,
          false, 0},
         "Harkwell - silent for 9 h 12 min"},
        {{false, 0, false, 1, 2560, true, 9, true, false, false, 0, nullptr, true, 420, false, 0,
          false, 0},
         "Harkwell - silent for 7 min, 1 gap, 2.6 s lost, disk full in 9 min, timeline not "
         "kept: its file cannot be written"},
        {{false, 0, true, 1, 900, true, 3, true, false, false, 0, nullptr, true, 150, false, 0,
          false, 0},
         "Harkwell - monitoring, nothing is stored, silent for 2 min"},
        {{true, 2, false, 0, 0, false, 0, false, false, false, 0, nullptr, true, 90, false, 0,
          false, 0},
         "Harkwell - no audio for 2 s"},
        {{false, 0, false, 0, 0, false, 0, false, false, true, 3, nullptr, true, 90, false, 0,
          false, 0},
         "Harkwell - input lost for 3 s"},
        // The writer behind a slow disk, and the save after Stop.
        {{false, 0, false, 0, 0, false, 0, false, false, false, 0, nullptr, false, 0, true, 24,
          false, 0},
         "Harkwell - disk slow, 24 s of audio waiting"},
        {{false, 0, false, 1, 2560, true, 9, false, false, false, 0, nullptr, false, 0, true, 61,
          false, 0},
         "Harkwell - 1 gap, 2.6 s lost, disk slow, 61 s of audio waiting, disk full in 9 min"},
        {{false, 0, false, 1, 2560, false, 0, false, false, false, 0, nullptr, true, 420, false, 0,
          true, 12},
         "Harkwell - silent for 7 min, 1 gap, 2.6 s lost, saving, 12 s of audio to write"},
    };
    // The table fixes a precedence. An awaited device outranks no audio and monitoring; input lost
    // outranks no audio; no audio outranks monitoring and silence. Monitoring drops the gap, disk
    // and timeline notes but keeps a silence after its own text. Notes that are joined run in this
    // order: silence, gaps, saving or disk slow, disk full, timeline.
    for (const auto& c : cases) {
        // The caption is compared as a C string and no label is streamed, so a failure shows only
        // the two texts.
        EXPECT_STREQ(FormatCaption(c.facts), c.text);
    }
}

// An archive that cannot be written is told with how long, in the lengths
// a silence is told in, and the audio that waits for it, in place of a
// slow disk's note; a save that waits for it says so.
TEST(FormatCaption, ArchiveOutOfReach) {
    // Every call builds facts with gaps, a slow disk and a save pending beside the outage, so each
    // expected text shows which notes the outage drops or moves. Only fullness, outage length and
    // saving vary between calls.
    const auto out = [](bool full, uint32_t seconds, bool saving) {
        CaptionFacts facts = {};
        facts.gaps = 1;
        // 700 ms is shown as 0.7 s in every expected caption.
        facts.lostMs = 700;
        // This is set in every call, yet "disk slow" never appears: the archive's note takes its
        // place and keeps the 45 waiting seconds.
        facts.diskSlow = true;
        facts.waitingSeconds = 45;
        facts.saving = saving;
        // This differs from the 45 waiting seconds, so the saving case shows which count is used:
        // the save's 46, with the waiting count dropped.
        facts.savingSeconds = 46;
        facts.archiveOut = true;
        // A full archive is told as "disk full for" with the outage length, in place of "archive
        // unreachable for".
        facts.archiveFull = full;
        facts.outageSeconds = seconds;
        return std::string(FormatCaption(facts));
    };
    // 59 s is under a minute, so it stays in seconds.
    EXPECT_EQ(out(false, 59, false),
              "Harkwell - 1 gap, 0.7 s lost, archive unreachable for 59 s, 45 s of audio waiting");
    // 125 s is cut down to 2 min, losing 5 s, the same way a silence is.
    EXPECT_EQ(out(false, 125, false),
              "Harkwell - 1 gap, 0.7 s lost, archive unreachable for 2 min, 45 s of audio waiting");
    // 3 * 3600 + 60 = 10860 s, told as 3 h 1 min.
    EXPECT_EQ(out(true, 3 * 3600 + 60, false),
              "Harkwell - 1 gap, 0.7 s lost, disk full for 3 h 1 min, 45 s of audio waiting");
    // While saving, the outage note moves after the save's note, and the save's 46 s stands in for
    // the 45 s waiting.
    EXPECT_EQ(out(false, 20, true), "Harkwell - 1 gap, 0.7 s lost, saving, 46 s of audio to write, "
                                    "archive unreachable for 20 s");
}

// Audio kept on this PC's disk is told by its size, while the archive is
// out and while it is joined once back.
TEST(Caption, AudioKeptOnThisPC) {
    // Each case gives whether the archive is out, the outage length, the bytes kept on this PC,
    // and the caption expected.
    struct {
        bool out;
        uint32_t seconds;
        // In these cases, sizes below a GiB show as whole MB and larger ones as GB to a tenth,
        // both counted in units of 1024.
        uint64_t kept;
        const char* caption;
    } cases[] = {
        {true, 2 * 3600 + 14 * 60, 1503238553,
         "Harkwell - archive unreachable for 2 h 14 min, kept on this PC (1.4 GB)"},
        {true, 300, 52920000, "Harkwell - archive unreachable for 5 min, kept on this PC (50 MB)"},
        {true, 1, 1024, "Harkwell - archive unreachable for 1 s, kept on this PC (0 MB)"},
        {false, 0, uint64_t{3} << 30, "Harkwell - archive back, joining 3.0 GB kept on this PC"},
    };
    // 1503238553 bytes is just under 1.4 GiB, so the expected "1.4 GB" shows rounding to the
    // tenth, not cutting. 52920000 bytes is about 50.47 MiB, shown as 50 MB, and 1024 bytes shows
    // as 0 MB.
    for (const auto& c : cases) {
        // Zeroed facts leave only the archive's note, so no other news enters the caption.
        CaptionFacts facts = {};
        // With the archive back and bytes still kept, the caption says "archive back, joining"
        // instead of giving an outage length.
        facts.archiveOut = c.out;
        facts.outageSeconds = c.seconds;
        // The kept byte count labels a failure, since it differs in every case.
        facts.keptBytes = c.kept;
        EXPECT_EQ(FormatCaption(facts), std::string(c.caption)) << c.kept;
    }
}

} // namespace
