/*
 * Checks the 44-byte WAV header, archive names and paths with table-driven tests. The header tests
 * cover its field offsets, its exact bytes once stamped, its starting values at each rate and how
 * CheckWavHeader answers a header spoilt in one field. The path tests cover NextArchiveName's next
 * name in a sequence, PathFits and Utf16Length counting UTF-16 units, and the folder prefixes
 * NextFolderLevel walks.
 */
#include "archive/wav_header.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The header is compared byte for byte and read from disk as one record, so its fields must sit at
// the usual RIFF/WAVE offsets with no padding between them.
static_assert(offsetof(WavHeader, riffSize) == 4);
static_assert(offsetof(WavHeader, formatTag) == 12);
static_assert(offsetof(WavHeader, formatCode) == 20);
static_assert(offsetof(WavHeader, sampleRate) == 24);
static_assert(offsetof(WavHeader, blockAlign) == 32);
static_assert(offsetof(WavHeader, dataTag) == 36);
static_assert(offsetof(WavHeader, dataSize) == 40);

// The stamped length is a 44-byte header followed by ten blocks of 131072 audio bytes.
TEST(WavHeader, BytesOfAStampedHeader) {
    WavHeader header;
    InitWavHeader(header, 22050);
    StampWavHeader(header, 22050, 44 + 10 * 131072);
    const unsigned char expected[44] = {
        'R',  'I',  'F', 'F', 0x24, 0x00, 0x14, 0x00, 'W', 'A',  'V',  'E',  'f',  'm',  't',
        ' ',  16,   0,   0,   0,    1,    0,    2,    0,   0x22, 0x56, 0x00, 0x00, 0x88, 0x58,
        0x01, 0x00, 4,   0,   16,   0,    'd',  'a',  't', 'a',  0x00, 0x00, 0x14, 0x00,
    };
    // This byte comparison holds only because the offsets asserted above leave no padding.
    EXPECT_EQ(memcmp(&header, expected, sizeof expected), 0);
}

// A new archive's header is made at the recording's rate, whichever it is,
// and claims nothing yet.
TEST(WavHeader, StartUpValuesAtTheRateGiven) {
    // Two 16-bit channels make four bytes a frame, so 44100 Hz gives a byteRate of 176400.
    for (uint32_t rate : {44100u, 32000u, 22050u, 11025u, 8000u}) {
        WavHeader header;
        memset(&header, 0, sizeof header);
        InitWavHeader(header, rate);
        EXPECT_EQ(header.sampleRate, rate);
        EXPECT_EQ(header.byteRate, rate * 4);
        EXPECT_EQ(header.riffSize, 0u);
        EXPECT_EQ(header.dataSize, 0u);
        EXPECT_EQ(CheckWavHeader(header, rate), ARCHIVE_OK) << rate;
    }
}

// Each case starts from a valid header stamped at 44100 and spoils one field. Only a rate mismatch
// gives ARCHIVE_OTHER_RATE; every other change gives ARCHIVE_NOT_WAV, including a chunk other than
// data straight after fmt.
TEST(WavHeader, CheckOfAnExistingHeader) {
    struct {
        const char* what;
        void (*spoil)(WavHeader&);
        uint32_t rate;
        int status;
    } cases[] = {
        {"ours", [](WavHeader&) {}, 44100, ARCHIVE_OK},
        {"another rate", [](WavHeader&) {}, 22050, ARCHIVE_OTHER_RATE},
        {"not RIFF", [](WavHeader& h) { h.riffTag[0] = 'X'; }, 44100, ARCHIVE_NOT_WAV},
        {"not WAVE", [](WavHeader& h) { h.waveTag[3] = 'X'; }, 44100, ARCHIVE_NOT_WAV},
        {"fmt tag", [](WavHeader& h) { h.formatTag[3] = '\0'; }, 44100, ARCHIVE_NOT_WAV},
        {"fmt size 18", [](WavHeader& h) { h.formatSize = 18; }, 44100, ARCHIVE_NOT_WAV},
        {"not PCM", [](WavHeader& h) { h.formatCode = 3; }, 44100, ARCHIVE_NOT_WAV},
        {"mono", [](WavHeader& h) { h.channels = 1; }, 44100, ARCHIVE_NOT_WAV},
        {"8 bits", [](WavHeader& h) { h.bitsPerSample = 8; }, 44100, ARCHIVE_NOT_WAV},
        {"block align 2", [](WavHeader& h) { h.blockAlign = 2; }, 44100, ARCHIVE_NOT_WAV},
        {"a LIST chunk first", [](WavHeader& h) { memcpy(h.dataTag, "LIST", 4); }, 44100,
         ARCHIVE_NOT_WAV},
    };
    for (const auto& c : cases) {
        WavHeader found;
        InitWavHeader(found, 44100);
        StampWavHeader(found, 44100, 44 + 131072);
        c.spoil(found);
        EXPECT_EQ(CheckWavHeader(found, c.rate), c.status) << c.what;
    }
}

// Names of a sequence; an existing number carries on, so a recording started
// on output-2.wav continues in output-3.wav.
TEST(NextArchiveName, Sequences) {
    // The table expects the extension to follow the last dot of the file name only, and a trailing
    // dash-number to be counted on. A name ending in -1, a number with nothing before its dash, a
    // zero-led number or a ten-digit number gains -2 instead.
    struct {
        const char* path;
        const char* next;
    } cases[] = {
        {"c:\\archive\\output.wav", "c:\\archive\\output-2.wav"},
        {"c:\\archive\\output-2.wav", "c:\\archive\\output-3.wav"},
        {"c:\\archive\\output-9.wav", "c:\\archive\\output-10.wav"},
        {"c:\\archive\\output", "c:\\archive\\output-2"},
        {"c:\\archive.d\\output", "c:\\archive.d\\output-2"},
        {"d:take.one.wav", "d:take.one-2.wav"},
        {"c:\\x\\.wav", "c:\\x\\.wav-2"},
        {"night-1.wav", "night-1-2.wav"},
        {"2026-12-01.wav", "2026-12-01-2.wav"},
        {"meeting-12.wav", "meeting-13.wav"},
        {"-3.wav", "-3-2.wav"},
        {"a-999999999.wav", "a-1000000000.wav"},
        {"a-1234567890.wav", "a-1234567890-2.wav"},
        // Names in UTF-8: every byte of a character outside ASCII is above
        // 0x7F, so no part of one is taken for a dot, a dash or a digit.
        {"c:\\archiwum\\nagranie-łąka.wav", "c:\\archiwum\\nagranie-łąka-2.wav"},
        {"d:\\Записи\\эфир-7.wav", "d:\\Записи\\эфир-8.wav"},
        {"\\\\сервер\\录音\\会议.记录", "\\\\сервер\\录音\\会议-2.记录"},
        {"e:\\🎙 ночь-41", "e:\\🎙 ночь-42"},
    };
    for (const auto& c : cases) {
        // A 256-byte buffer, the same size the length test below uses.
        char next[256];
        EXPECT_TRUE(NextArchiveName(c.path, next, sizeof next)) << c.path;
        EXPECT_STREQ(next, c.next);
    }
}

TEST(NextArchiveName, NameThatWouldNotFit) {
    char next[256];
    // 249 characters plus ".wav" become 249 plus "-2.wav": 255 characters and the terminator fill
    // all 256 bytes.
    EXPECT_TRUE(NextArchiveName((std::string(249, 'n') + ".wav").c_str(), next, sizeof next));
    EXPECT_EQ(strlen(next), sizeof next - 1);
    // With 250 characters the next name would need 257 bytes, so the call must refuse rather than
    // cut it short.
    EXPECT_FALSE(NextArchiveName((std::string(250, 'n') + ".wav").c_str(), next, sizeof next));
}

// Builds multi-byte test paths by repeating one UTF-8 character.
std::string Repeat(const std::string& text, size_t times) {
    std::string repeated;
    for (size_t i = 0; i < times; i++) {
        repeated += text;
    }
    return repeated;
}

// Windows takes 259 UTF-16 units; a character outside the Basic Multilingual
// Plane takes two, whatever its bytes in UTF-8.
TEST(PathFits, CountsWhatWindowsCounts) {
    // Units differ from bytes here. "ł" is 2 bytes and "文" 3 bytes but each counts 1, while "🎙" is
    // 4 bytes and counts 2, so 129 of them plus "a" make 259. Bytes that are not UTF-8 count 0 and
    // never fit.
    struct {
        std::string path;
        uint32_t units;
        bool fits;
    } cases[] = {
        {"", 0, true},
        {"c:\\archive\\output.wav", 21, true},
        {std::string(259, 'a'), 259, true},
        {std::string(260, 'a'), 260, false},
        {Repeat("ł", 259), 259, true},  // 518 bytes
        {Repeat("文", 259), 259, true}, // 777 bytes, the most there can be
        {Repeat("文", 260), 260, false},
        {Repeat("🎙", 129) + "a", 259, true},     // 517 bytes
        {Repeat("🎙", 130), 260, false},          // 520 bytes
        {std::string(PATH_SIZE, '\x80'), 0, false}, // not UTF-8, and too many bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16Length(c.path.c_str()), c.units) << c.path;
        EXPECT_EQ(PathFits(c.path.c_str()), c.fits) << c.path;
    }
}

// The folders a missing archive folder is made of, outermost first.
TEST(NextFolderLevel, FoldersOfAPath) {
    struct {
        const char* path;
        std::vector<std::string> folders;
    } cases[] = {
        {"c:\\archive\\output.wav", {"c:\\archive"}},
        {"c:\\Записи\\2026\\декабрь\\эфир.wav",
         {"c:\\Записи", "c:\\Записи\\2026", "c:\\Записи\\2026\\декабрь"}},
        {"c:/a//b/x.wav", {"c:/a", "c:/a//b"}},
        {"\\\\server\\share\\room 2\\x.wav", {"\\\\server\\share\\room 2"}},
        {"\\\\server\\share\\x.wav", {}},
        {"\\archive\\x.wav", {"\\archive"}},
        {"sub\\x.wav", {"sub"}},
        {"c:\\x.wav", {}},
        {"c:x.wav", {}},
        {"x.wav", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> folders;
        // Each call returns the length of the next folder prefix after `level`, and 0 ends the
        // walk. The cap of ten stops a result that never reaches 0 from looping for ever.
        for (uint32_t level = NextFolderLevel(c.path, 0); level != 0 && folders.size() < 10;
             level = NextFolderLevel(c.path, level)) {
            // This takes the first `level` bytes of the path as one folder. Drive roots and a UNC
            // server\share are never listed.
            folders.emplace_back(c.path, level);
        }
        EXPECT_EQ(folders, c.folders) << c.path;
    }
}

} // namespace
