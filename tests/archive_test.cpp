// The archive file on the real Windows file interfaces (under Wine). Each file
// worth reading back is listed beside it in a .expect file, which an outside
// WAV reader checks once these tests are done.
#include "archive/archive.h"
#include "archive/timeline.h"

#include "test_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

namespace {

StereoBlock gBlock;

// As the writer stores audio when it keeps up: written, then claimed.
ArchiveResult Append(const StereoBlock& block, uint32_t frames) {
    const ArchiveResult written = WriteFrames(block, frames);
    if (written != ARCHIVE_OK && written != ARCHIVE_NEXT_FILE) {
        return written;
    }
    const ArchiveResult claimed = ClaimWritten();
    return claimed != ARCHIVE_OK ? claimed : written;
}

// Block n holds frames (n, -n), so each block is recognisable in the file.
const StereoBlock& NumberedBlock(int16_t n) {
    for (StereoFrame& frame : gBlock.frames) {
        frame = {n, static_cast<int16_t>(-n)};
    }
    return gBlock;
}

void Record(const std::string& path, uint32_t rate, int16_t first, int16_t count) {
    uint32_t foundRate = 0;
    ASSERT_EQ(OpenArchive(path.c_str(), rate, foundRate), ARCHIVE_OK);
    for (int16_t n = first; n < first + count; n++) {
        ASSERT_EQ(Append(NumberedBlock(n), FRAMES_PER_BLOCK), ARCHIVE_OK);
    }
}

// The header describes exactly the file, and holds blocks first, first + 1, ...
void ExpectArchive(const std::string& path, uint32_t rate, int16_t blocks, int16_t first = 1) {
    const std::vector<unsigned char> bytes = ReadAll(path);
    const uint32_t length = 44 + blocks * BLOCK;
    ASSERT_EQ(bytes.size(), length);
    const WavHeader header = HeaderOf(path);
    EXPECT_EQ(header.riffSize, length - 8);
    EXPECT_EQ(header.dataSize, length - 44);
    EXPECT_EQ(header.sampleRate, rate);
    EXPECT_EQ(header.byteRate, rate * 4);
    EXPECT_EQ(header.blockAlign, 4);
    EXPECT_EQ(header.channels, 2);
    EXPECT_EQ(header.bitsPerSample, 16);
    EXPECT_EQ(CheckWavHeader(header, rate), ARCHIVE_OK);
    for (int16_t i = 0; i < blocks; i++) {
        const uint32_t at = 44 + i * BLOCK;
        StereoFrame start, end;
        memcpy(&start, &bytes[at], 4);
        memcpy(&end, &bytes[at + BLOCK - 4], 4);
        EXPECT_EQ(start.left, first + i);
        EXPECT_EQ(end.right, -(first + i));
    }
}

class ArchiveTest : public testing::Test {
  protected:
    void TearDown() override {
        FinaliseArchive();
    }
};

class ArchiveRates : public ArchiveTest, public testing::WithParamInterface<uint32_t> {};

// A new file gets its header before any audio; a second recording to the same
// path is appended to the first, and a third ends with part of a block.
TEST_P(ArchiveRates, NewFileThenAppendedRecording) {
    const uint32_t rate = GetParam();
    const std::string path = TestPath("rate" + std::to_string(rate) + ".wav");
    Record(path, rate, 1, 10);
    EXPECT_EQ(ArchivePosition(), 44 + 10 * BLOCK);
    ASSERT_EQ(FinaliseArchive(), ARCHIVE_OK);
    EXPECT_EQ(ArchivePosition(), 0u);
    ExpectArchive(path, rate, 10);

    Record(path, rate, 11, 5);
    EXPECT_EQ(ArchivePosition(), 44 + 15 * BLOCK);
    ASSERT_EQ(FinaliseArchive(), ARCHIVE_OK);
    ExpectArchive(path, rate, 15);

    Record(path, rate, 16, 0);
    ASSERT_EQ(Append(NumberedBlock(16), 1000), ARCHIVE_OK);
    EXPECT_EQ(ArchivePosition(), 44 + 15 * BLOCK + 4000);
    ASSERT_EQ(FinaliseArchive(), ARCHIVE_OK);
    const WavHeader header = HeaderOf(path);
    EXPECT_EQ(header.dataSize, 15 * BLOCK + 4000);
    EXPECT_EQ(header.riffSize, header.dataSize + 36);
    ExpectReadBack(path, rate, 15 * 32768 + 1000);
}

INSTANTIATE_TEST_SUITE_P(Archive, ArchiveRates, testing::Values(44100, 32000, 22050, 11025, 8000));

TEST_F(ArchiveTest, StopBeforeAnyBlockLeavesAPlayableArchive) {
    const std::string path = TestPath("empty.wav");
    Record(path, 22050, 1, 0);
    ASSERT_EQ(FinaliseArchive(), ARCHIVE_OK);
    ExpectArchive(path, 22050, 0);
    Record(path, 22050, 1, 2);
    ASSERT_EQ(FinaliseArchive(), ARCHIVE_OK);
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
    ASSERT_EQ(FinaliseArchive(), ARCHIVE_OK);
    other = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                        nullptr);
    EXPECT_NE(other, INVALID_HANDLE_VALUE);
    CloseHandle(other);
}

TEST_F(ArchiveTest, EmptyNameStoresNothing) {
    uint32_t foundRate = 0;
    EXPECT_EQ(OpenArchive("", 44100, foundRate), ARCHIVE_OK);
    EXPECT_EQ(Append(NumberedBlock(1), FRAMES_PER_BLOCK), ARCHIVE_OK);
    EXPECT_EQ(ArchivePosition(), 0u);
    EXPECT_EQ(FinaliseArchive(), ARCHIVE_OK);
}

// Each refusal leaves whatever is at the path byte for byte as it was.
TEST_F(ArchiveTest, RefusedFilesAreLeftUntouched) {
    InitWavHeader();
    StampWavHeader(44100, 44 + 8);
    WavHeader mono = gWavHeader;
    mono.channels = 1;
    std::vector<unsigned char> at44100(52, 7);
    memcpy(at44100.data(), &gWavHeader, 44);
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
        EXPECT_EQ(OpenArchive(path.c_str(), 22050, foundRate), c.status) << c.name;
        EXPECT_EQ(ArchivePosition(), 0u) << c.name;
        EXPECT_EQ(Append(NumberedBlock(1), FRAMES_PER_BLOCK), ARCHIVE_OK) << c.name;
        EXPECT_EQ(FinaliseArchive(), ARCHIVE_OK) << c.name;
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
        EXPECT_EQ(OpenArchive(path.c_str(), 44100, foundRate), ARCHIVE_CANNOT_OPEN) << path;
        EXPECT_EQ(ArchivePosition(), 0u);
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
    EXPECT_EQ(OpenArchive(slashes.c_str(), 44100, foundRate), ARCHIVE_OK);
    FinaliseArchive();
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
    ASSERT_EQ(FinaliseArchive(), ARCHIVE_OK);
    std::vector<unsigned char> bytes = ReadAll(path);
    bytes.insert(bytes.end(), {9, 9, 9});
    WriteAll(path, bytes);

    Record(path, 32000, 3, 1);
    EXPECT_EQ(ArchivePosition(), 44 + 3 * BLOCK);
    ASSERT_EQ(FinaliseArchive(), ARCHIVE_OK);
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
// line if a write was cut short, and anything else is left as it is; the
// recording goes on whatever becomes of its timeline.
TEST_F(ArchiveTest, TimelineBesideTheArchive) {
    const std::string start = "0.000000\t0.000000\tRecording started earlier\n";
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
        ASSERT_EQ(OpenArchive(path.c_str(), 44100, foundRate), ARCHIVE_OK);
        StartTimeline(ArchivePath(), ArchivePosition(), 44100, "Line In");
        EXPECT_EQ(TimelineState(), c.state) << c.name;
        EXPECT_EQ(Append(NumberedBlock(1), FRAMES_PER_BLOCK), ARCHIVE_OK);
        LabelLoss(ArchivePosition(), LABEL_GAP, 2500, 3000, nullptr);
        EXPECT_EQ(Append(NumberedBlock(2), FRAMES_PER_BLOCK), ARCHIVE_OK);
        const uint32_t length = ArchivePosition();
        ASSERT_EQ(FinaliseArchive(), ARCHIVE_OK);
        EndTimeline(length, 0);
        EXPECT_EQ(TimelineState(), TIMELINE_OFF);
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
        lines.erase(lines.begin(), lines.begin() + (c.kept.empty() ? 0 : 1));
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

// F: is a small drive that the test run mounts; a block that does not fit is
// reported, and the file is cut back to its last whole block.
TEST_F(ArchiveTest, FullDiskKeepsWholeBlocksAndATrueHeader) {
    if (GetFileAttributesA("F:\\") == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "no small drive F: (mounting a tmpfs needs root)";
    }
    const std::string path = "F:\\full.wav";
    DeleteFileA(path.c_str());
    uint32_t foundRate = 0;
    ASSERT_EQ(OpenArchive(path.c_str(), 11025, foundRate), ARCHIVE_OK);
    ArchiveResult status = ARCHIVE_OK;
    int16_t blocks = 0;
    while (status == ARCHIVE_OK && blocks < 100) {
        status = Append(NumberedBlock(static_cast<int16_t>(blocks + 1)), FRAMES_PER_BLOCK);
        blocks += status == ARCHIVE_OK;
    }
    EXPECT_EQ(status, ARCHIVE_WRITE_FAILED);
    // Told as a full disk, not as some other failure.
    EXPECT_EQ(ArchiveWriteError(), static_cast<uint32_t>(ERROR_DISK_FULL));
    EXPECT_GT(blocks, 0);
    EXPECT_EQ(ArchivePosition(), 44 + blocks * BLOCK);
    EXPECT_EQ(FinaliseArchive(), ARCHIVE_OK);
    ExpectArchive(path, 11025, blocks);

    // Kept for the outside reader in the test directory; the drive is freed.
    const std::string copy = TestPath("full.wav");
    ASSERT_TRUE(CopyFileA(path.c_str(), copy.c_str(), FALSE));
    DeleteFileA(path.c_str());
    ExpectReadBack(copy, 11025, blocks * 32768);
}

class FullArchives : public ArchiveTest, public testing::WithParamInterface<const char*> {};

// Sizes never wrap: a block that would take the file past 4294967295 bytes
// goes whole into the next file of the sequence, passing over a file that is
// not an archive; the full file keeps a true header. The files are sparse.
// Names outside ASCII go on the same way.
TEST_P(FullArchives, FullArchiveGoesOnInTheNextFile) {
    const std::string stem = GetParam();
    const std::string path = TestPath(stem + ".wav");
    const std::string foreign = TestPath(stem + "-2.wav");
    const std::string next = TestPath(stem + "-3.wav");
    const uint32_t length = 4294836220u; // the last whole frame with room for one block
    MakeSparseArchive(path, 8000, length);
    const std::string notes = "not an archive\r\n";
    WriteAll(foreign, {notes.begin(), notes.end()});

    uint32_t foundRate = 0;
    ASSERT_EQ(OpenArchive(path.c_str(), 8000, foundRate), ARCHIVE_OK);
    EXPECT_EQ(Append(NumberedBlock(1), FRAMES_PER_BLOCK), ARCHIVE_OK);
    EXPECT_EQ(ArchivePosition(), length + BLOCK);
    EXPECT_EQ(Append(NumberedBlock(2), FRAMES_PER_BLOCK), ARCHIVE_NEXT_FILE);
    EXPECT_EQ(ArchivePath(), next);
    EXPECT_EQ(Append(NumberedBlock(3), FRAMES_PER_BLOCK), ARCHIVE_OK);
    EXPECT_EQ(FinaliseArchive(), ARCHIVE_OK);

    EXPECT_EQ(FileLength(path), uint64_t{length} + BLOCK);
    EXPECT_EQ(HeaderOf(path).dataSize, length + BLOCK - 44);
    EXPECT_EQ(HeaderOf(path).riffSize, length + BLOCK - 8);
    EXPECT_EQ(ReadAll(foreign), std::vector<unsigned char>(notes.begin(), notes.end()));

    // Back onto the full file: straight on into the one with room.
    ASSERT_EQ(OpenArchive(path.c_str(), 8000, foundRate), ARCHIVE_NEXT_FILE);
    EXPECT_EQ(ArchivePath(), next);
    EXPECT_EQ(Append(NumberedBlock(4), FRAMES_PER_BLOCK), ARCHIVE_OK);
    EXPECT_EQ(FinaliseArchive(), ARCHIVE_OK);
    ExpectArchive(next, 8000, 3, 2);
    ExpectReadBack(next, 8000, 3 * 32768);
    DeleteFileW(Wide(path).c_str());
}

// The test names stay plain ASCII: each case is named by its script.
std::string ScriptOf(const testing::TestParamInfo<const char*>& param) {
    const char* scripts[] = {"Ascii", "Polish", "Cyrillic", "Chinese", "Emoji"};
    return scripts[param.index];
}

INSTANTIATE_TEST_SUITE_P(Archive, FullArchives,
                         testing::Values("huge", "Nocne nagranie łąki", "Ночной эфир", "夜间录音",
                                         "Night 🎙"),
                         ScriptOf);

// When no next file can be made (here its name would be too long), the full
// file stays as it is and the block is refused.
TEST_F(ArchiveTest, FullArchiveWithNoPossibleNextFile) {
    const std::string folder = ProgramFolder() + "test-files\\";
    const std::string path =
        TestPath(std::string(PATH_UNITS - 2 - 4 - folder.size(), 'n') + ".wav");
    const uint32_t length = 4294836220u;
    MakeSparseArchive(path, 8000, length + BLOCK);

    uint32_t foundRate = 0;
    EXPECT_EQ(OpenArchive(path.c_str(), 8000, foundRate), ARCHIVE_FULL);
    EXPECT_EQ(ArchivePosition(), 0u);
    EXPECT_EQ(FileLength(path), uint64_t{length} + BLOCK);
    DeleteFileA(path.c_str());
}

// A path longer than Windows allows is refused whole: nothing is opened or
// made under any shorter name.
TEST_F(ArchiveTest, PathLongerThanWindowsAllowsIsRefused) {
    const std::string folder = ProgramFolder() + "test-files\\";
    const std::string path = folder + std::string(PATH_UNITS - 1 - folder.size() - 4, 'n') + ".wav";
    ASSERT_EQ(Utf16Length(path.c_str()), PATH_UNITS - 1);
    uint32_t foundRate = 0;
    ASSERT_EQ(OpenArchive(path.c_str(), 44100, foundRate), ARCHIVE_OK);
    ASSERT_EQ(FinaliseArchive(), ARCHIVE_OK);
    DeleteFileW(Wide(path).c_str());

    const std::string longer = folder + std::string(PATH_UNITS - folder.size() - 4, 'n') + ".wav";
    EXPECT_EQ(OpenArchive(longer.c_str(), 44100, foundRate), ARCHIVE_PATH_TOO_LONG);
    EXPECT_EQ(ArchivePosition(), 0u);
    EXPECT_EQ(Append(NumberedBlock(1), FRAMES_PER_BLOCK), ARCHIVE_OK);
    EXPECT_EQ(FinaliseArchive(), ARCHIVE_OK);
    for (size_t cut = folder.size() + 1; cut <= longer.size(); cut++) {
        EXPECT_EQ(GetFileAttributesW(Wide(longer.substr(0, cut)).c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

// A missing folder is named, down to the level the file goes in; anything
// else in the way is left for the file's own refusal.
TEST_F(ArchiveTest, MissingFolderIsNamed) {
    const std::string base = ProgramFolder() + "test-files\\";
    const std::string notes = TestPath("Notatki.txt");
    WriteAll(notes, {'x'});
    const std::string deep = base + "Архив\\2026\\łąka 文\\";
    struct {
        std::string path;
        uint32_t missing; // the folder named, as a length of the path
    } cases[] = {
        {deep + "эфир.wav", static_cast<uint32_t>(deep.size() - 1)},
        {base + "эфир.wav", 0},                               // there already
        {notes + "\\sub\\x.wav", 0},                          // a file in the way
        {"q:\\no drive\\x.wav", 0},                           // no such drive
        {base + std::string(PATH_UNITS, 'n') + "\\x.wav", 0}, // too long
        {"эфир.wav", 0},                                      // the current folder
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MissingFolderLength(c.path.c_str()), c.missing) << c.path;
    }
    ASSERT_EQ(MakeArchiveFolder((deep + "эфир.wav").c_str()), 0u);
    EXPECT_EQ(MissingFolderLength((deep + "эфир.wav").c_str()), 0u);
    uint32_t foundRate = 0;
    ASSERT_EQ(OpenArchive((deep + "эфир.wav").c_str(), 44100, foundRate), ARCHIVE_OK);
    ASSERT_EQ(Append(NumberedBlock(1), FRAMES_PER_BLOCK), ARCHIVE_OK);
    ASSERT_EQ(FinaliseArchive(), ARCHIVE_OK);
    ExpectArchive(deep + "эфир.wav", 44100, 1);
    ExpectReadBack(deep + "эфир.wav", 44100, 32768);
}

} // namespace
