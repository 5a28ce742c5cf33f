// The archive file on the real Windows file interfaces (under Wine). Each file
// worth reading back is listed beside it in a .expect file, which an outside
// WAV reader checks once these tests are done.
#include "archive_fixture.h"

#include "archive/timeline.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

class ArchiveRates : public ArchiveTest, public testing::WithParamInterface<uint32_t> {};

// A new file gets its header before any audio; a second recording to the same
// path is appended to the first, and a third ends with part of a block.
TEST_P(ArchiveRates, NewFileThenAppendedRecording) {
    const uint32_t rate = GetParam();
    const std::string path = TestPath("rate" + std::to_string(rate) + ".wav");
    Record(path, rate, 1, 10);
    EXPECT_EQ(ArchivePosition(TestArchive()), 44 + 10 * BLOCK);
    ASSERT_EQ(FinaliseArchive(TestArchive()), ARCHIVE_OK);
    EXPECT_EQ(ArchivePosition(TestArchive()), 0u);
    ExpectArchive(path, rate, 10);

    Record(path, rate, 11, 5);
    EXPECT_EQ(ArchivePosition(TestArchive()), 44 + 15 * BLOCK);
    ASSERT_EQ(FinaliseArchive(TestArchive()), ARCHIVE_OK);
    ExpectArchive(path, rate, 15);

    Record(path, rate, 16, 0);
    ASSERT_EQ(Append(NumberedBlock(16), 1000), ARCHIVE_OK);
    EXPECT_EQ(ArchivePosition(TestArchive()), 44 + 15 * BLOCK + 4000);
    ASSERT_EQ(FinaliseArchive(TestArchive()), ARCHIVE_OK);
    const WavHeader header = HeaderOf(path);
    EXPECT_EQ(header.dataSize, 15 * BLOCK + 4000);
    EXPECT_EQ(header.riffSize, header.dataSize + 36);
    ExpectReadBack(path, rate, 15 * 32768 + 1000);
}

INSTANTIATE_TEST_SUITE_P(Archive, ArchiveRates, testing::Values(44100, 32000, 22050, 11025, 8000));

TEST_F(ArchiveTest, StopBeforeAnyBlockLeavesAPlayableArchive) {
    const std::string path = TestPath("empty.wav");
    Record(path, 22050, 1, 0);
    ASSERT_EQ(FinaliseArchive(TestArchive()), ARCHIVE_OK);
    ExpectArchive(path, 22050, 0);
    Record(path, 22050, 1, 2);
    ASSERT_EQ(FinaliseArchive(TestArchive()), ARCHIVE_OK);
    ExpectArchive(path, 22050, 2);
    ExpectReadBack(path, 22050, 2 * 32768);
}

TEST_F(ArchiveTest, NobodyElseOpensTheArchiveWhileItIsOpen) {
    const std::string path = TestPath("shared.wav");
    Record(path, 44100, 1, 1);
    HANDLE other = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    ASSERT_EQ(FinaliseArchive(TestArchive()), ARCHIVE_OK);
    other = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                        nullptr);
    EXPECT_NE(other, INVALID_HANDLE_VALUE);
    CloseHandle(other);
}

TEST_F(ArchiveTest, EmptyNameStoresNothing) {
    uint32_t foundRate = 0;
    EXPECT_EQ(OpenArchive(TestArchive(), "", 44100, foundRate), ARCHIVE_OK);
    EXPECT_EQ(Append(NumberedBlock(1), FRAMES_PER_BLOCK), ARCHIVE_OK);
    EXPECT_EQ(ArchivePosition(TestArchive()), 0u);
    EXPECT_EQ(FinaliseArchive(TestArchive()), ARCHIVE_OK);
}

// Each refusal leaves whatever is at the path byte for byte as it was.
TEST_F(ArchiveTest, RefusedFilesAreLeftUntouched) {
    WavHeader header;
    InitWavHeader(header, 44100);
    StampWavHeader(header, 44100, 44 + 8);
    WavHeader mono = header;
    mono.channels = 1;
    std::vector<unsigned char> at44100(52, 7);
    memcpy(at44100.data(), &header, 44);
    std::vector<unsigned char> monoFile(52, 7);
    memcpy(monoFile.data(), &mono, 44);
    const std::string text = "not a recording at all, but somebody's notes\r\n";
    struct {
        const char* name;
        std::vector<unsigned char> content;
        int status;
    } cases[] = {
        {"text.wav", {text.begin(), text.end()}, ARCHIVE_NOT_WAV},
        {"short.wav", {'R', 'I', 'F', 'F', 1, 2, 3}, ARCHIVE_NOT_WAV},
        {"mono.wav", monoFile, ARCHIVE_NOT_WAV},
        {"at44100.wav", at44100, ARCHIVE_OTHER_RATE},
    };
    for (const auto& c : cases) {
        const std::string path = TestPath(c.name);
        WriteAll(path, c.content);
        uint32_t foundRate = 0;
        EXPECT_EQ(OpenArchive(TestArchive(), path.c_str(), 22050, foundRate), c.status) << c.name;
        EXPECT_EQ(ArchivePosition(TestArchive()), 0u) << c.name;
        EXPECT_EQ(Append(NumberedBlock(1), FRAMES_PER_BLOCK), ARCHIVE_OK) << c.name;
        EXPECT_EQ(FinaliseArchive(TestArchive()), ARCHIVE_OK) << c.name;
        EXPECT_EQ(ReadAll(path), c.content) << c.name;
        if (c.status == ARCHIVE_OTHER_RATE) {
            EXPECT_EQ(foundRate, 44100u);
        }
    }
}

TEST_F(ArchiveTest, UnopenableFilesAreReportedAndNothingIsCreated) {
    const std::string held = TestPath("held.wav");
    HANDLE holder = CreateFileA(held.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const std::string missingFolder = TestPath("no such folder/output.wav");
    const std::string badName = TestPath("bad|name?.wav");
    for (const std::string& path : {held, missingFolder, badName}) {
        uint32_t foundRate = 0;
        EXPECT_EQ(OpenArchive(TestArchive(), path.c_str(), 44100, foundRate), ARCHIVE_CANNOT_OPEN)
            << path;
        EXPECT_EQ(ArchivePosition(TestArchive()), 0u);
    }
    CloseHandle(holder);
    EXPECT_EQ(FileLength(held), 0u);
    EXPECT_EQ(GetFileAttributesA(missingFolder.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(badName.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Every missing folder on the way to an archive is made, whichever separator
// the path uses and whatever characters its names hold; folders that are
// there already are fine. A file where a folder should be is an error, and
// nothing below it is made.
TEST_F(ArchiveTest, MissingFoldersAreMadeAtEveryLevel) {
    const std::string top = ProgramFolder() + "test-files\\made";
    const std::wstring wideTop(top.begin(), top.end());
    const std::string deep = top + "\\two\\Z\xC3\xBCrich \xE9\x8C\xB2\xE9\x9F\xB3\\archive.wav";
    const std::wstring deepFolder = wideTop + L"\\two\\Z\u00fcrich \u9332\u97f3";
    EXPECT_EQ(MakeArchiveFolder(deep.c_str()), 0u);
    EXPECT_EQ(GetFileAttributesW(deepFolder.c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW((deepFolder + L"\\archive.wav").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(MakeArchiveFolder(deep.c_str()), 0u);

    const std::string slashes = top + "/other//level/archive.wav";
    EXPECT_EQ(MakeArchiveFolder(slashes.c_str()), 0u);
    EXPECT_EQ(GetFileAttributesA((top + "\\other\\level").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    uint32_t foundRate = 0;
    EXPECT_EQ(OpenArchive(TestArchive(), slashes.c_str(), 44100, foundRate), ARCHIVE_OK);
    FinaliseArchive(TestArchive());
    EXPECT_EQ(MakeArchiveFolder("archive.wav"), 0u);

    WriteAll(top + "\\in the way", {'x'});
    EXPECT_NE(MakeArchiveFolder((top + "\\in the way\\below\\archive.wav").c_str()), 0u);
    EXPECT_EQ(ReadAll(top + "\\in the way"), std::vector<unsigned char>{'x'});
    EXPECT_EQ(GetFileAttributesA((top + "\\in the way\\below").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A write cut short by a crash leaves a partial frame: it is dropped, so
// what follows stays aligned, and nothing else of the file changes.
TEST_F(ArchiveTest, PartialFrameIsCutBackBeforeAppending) {
    const std::string path = TestPath("partial.wav");
    Record(path, 32000, 1, 2);
    ASSERT_EQ(FinaliseArchive(TestArchive()), ARCHIVE_OK);
    std::vector<unsigned char> bytes = ReadAll(path);
    bytes.insert(bytes.end(), {9, 9, 9});
    WriteAll(path, bytes);

    Record(path, 32000, 3, 1);
    EXPECT_EQ(ArchivePosition(TestArchive()), 44 + 3 * BLOCK);
    ASSERT_EQ(FinaliseArchive(TestArchive()), ARCHIVE_OK);
    ExpectArchive(path, 32000, 3);
    ExpectReadBack(path, 32000, 3 * 32768);
}

// A writer killed in the middle of a recording leaves a header that covers
// every whole block on the disk, but for one whose header update it did not
// reach, and never more than the file holds.
TEST_F(ArchiveTest, KilledWriterLeavesAPlayableArchive) {
    const std::string path = TestPath("killed.wav");
    HANDLE writer = StartProgram("archive_writer.exe", path);
    ASSERT_NE(writer, nullptr);
    for (int wait = 0; wait < 6000 && FileLength(path) < 44 + 5 * BLOCK; wait++) {
        Sleep(10);
    }
    TerminateProcess(writer, 9);
    WaitForSingleObject(writer, INFINITE);
    CloseHandle(writer);

    const std::vector<unsigned char> bytes = ReadAll(path);
    ASSERT_GE(bytes.size(), 44 + 5 * BLOCK);
    const uint32_t audio = static_cast<uint32_t>(bytes.size() - 44);
    EXPECT_EQ(audio % BLOCK, 0u);
    const WavHeader header = HeaderOf(path);
    EXPECT_TRUE(header.dataSize == audio || header.dataSize == audio - BLOCK)
        << header.dataSize << " of " << audio;
    EXPECT_EQ(header.riffSize, header.dataSize + 36);
    ExpectReadBack(path, 44100, header.dataSize / 4);
}

// The timeline of a recording: its start, a gap and its stop, each where its
// audio is and at the time it happened, with the local clock's offset.
// Beside an archive, a label file is appended to, cut back to its last whole
// line if a write was cut short (torn, or zeros where a crash left its
// size), started anew if that was its first line, and anything else is left
// as it is; the recording goes on whatever becomes of its timeline.
TEST_F(ArchiveTest, TimelineBesideTheArchive) {
    const std::string start = "0.000000\t0.000000\tRecording started earlier\n"
                              "0.000000\t0.000000\tRecording stopped earlier\n";
    const std::string notes = "shopping list\r\n";
    const std::string other = "99.000000\t99.000000\tfrom some other, longer archive\n";
    struct {
        const char* name;
        std::string content; // "/" for a folder of the label file's name
        TimelineStatus state;
        std::string kept; // the lines before this recording's
    } cases[] = {
        {"timeline-new", "", TIMELINE_KEPT, ""},
        {"timeline-torn", start + "0.743039\t0.74", TIMELINE_KEPT, start},
        // What a crash left: zeros after the last whole line, or of the first.
        {"timeline-zeros", start + std::string(60, '\0'), TIMELINE_KEPT, start},
        {"timeline-first-zeros", std::string(85, '\0'), TIMELINE_KEPT, ""},
        {"timeline-first-torn", "0.000000\t0.000000\tRecording sta", TIMELINE_KEPT, ""},
        {"timeline-notes", notes, TIMELINE_FOREIGN, notes},
        {"timeline-other", other, TIMELINE_FOREIGN, other},
        {"timeline-folder", "/", TIMELINE_FAILED, ""},
    };
    for (const auto& c : cases) {
        const std::string path = TestPath(std::string(c.name) + ".wav");
        char labels[512];
        ASSERT_TRUE(LabelFileName(path.c_str(), labels, sizeof labels));
        DeleteFileA(labels);
        RemoveDirectoryA(labels);
        if (c.content == "/") {
            CreateDirectoryA(labels, nullptr);
        } else if (c.name != std::string("timeline-new")) {
            WriteAll(labels, {c.content.begin(), c.content.end()});
        }
        const int64_t before = UtcSecondsNow();
        uint32_t foundRate = 0;
        ASSERT_EQ(OpenArchive(TestArchive(), path.c_str(), 44100, foundRate), ARCHIVE_OK);
        StartTimeline(TestTimeline(), TestArchive(), 44100, "Line In");
        EXPECT_EQ(TestTimeline().state, c.state) << c.name;
        EXPECT_EQ(Append(NumberedBlock(1), FRAMES_PER_BLOCK), ARCHIVE_OK);
        LabelLoss(TestTimeline(), ArchivePosition(TestArchive()), LABEL_GAP, 2500, 3000, nullptr);
        EXPECT_EQ(Append(NumberedBlock(2), FRAMES_PER_BLOCK), ARCHIVE_OK);
        const uint32_t length = ArchivePosition(TestArchive());
        ASSERT_EQ(FinaliseArchive(TestArchive()), ARCHIVE_OK);
        EndTimeline(TestTimeline(), length, 0);
        EXPECT_EQ(TestTimeline().state, TIMELINE_OFF);
        const int64_t after = UtcSecondsNow();
        ExpectArchive(path, 44100, 2);
        if (c.state != TIMELINE_KEPT) {
            if (c.content != "/") {
                EXPECT_EQ(ReadAll(labels),
                          std::vector<unsigned char>(c.content.begin(), c.content.end()));
            }
            continue;
        }
        const std::vector<unsigned char> bytes = ReadAll(labels);
        const std::string text(bytes.begin(), bytes.end());
        ASSERT_EQ(text.substr(0, c.kept.size()), c.kept) << c.name;
        std::vector<Label> lines = ReadLabels(path);
        lines.erase(lines.begin(), lines.begin() + std::count(c.kept.begin(), c.kept.end(), '\n'));
        ASSERT_EQ(lines.size(), 3u) << text;
        const struct {
            uint32_t frame;
            const char* text;
            int64_t ago;
        } want[] = {
            {0, "Recording started ", 0},
            {32768, "Gap: 2.500 s lost from ", 3},
            {65536, "Recording stopped ", 0},
        };
        for (size_t n = 0; n < 3; n++) {
            EXPECT_EQ(LabelFrame(lines[n], 44100), want[n].frame) << lines[n].text;
            EXPECT_EQ(lines[n].text.rfind(want[n].text, 0), 0u) << lines[n].text;
            const int64_t at = LabelUtcSeconds(lines[n]) + want[n].ago;
            EXPECT_GE(at, before - 1) << lines[n].text;
            EXPECT_LE(at, after + 1) << lines[n].text;
        }
        EXPECT_NE(lines[0].text.find(", 44100 Hz, Line In"), std::string::npos) << lines[0].text;
    }
}

} // namespace
