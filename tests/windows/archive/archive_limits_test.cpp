// The archive at its limits, on the real Windows file interfaces (under
// Wine): a full disk, a full archive going on in the next file or unable to,
// and paths longer than Windows allows or through a missing folder.
#include "archive_fixture.h"

#include <windows.h>

namespace {

// F: is a small drive that the test run mounts; a block that does not fit is
// reported, and the file is cut back to its last whole block.
TEST_F(ArchiveTest, FullDiskKeepsWholeBlocksAndATrueHeader) {
    if (GetFileAttributesA("F:\\") == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "no small drive F: (mounting a tmpfs needs root)";
    }
    const std::string path = "F:\\full.wav";
    DeleteFileA(path.c_str());
    uint32_t foundRate = 0;
    ASSERT_EQ(OpenArchive(TestArchive(), path.c_str(), 11025, foundRate), ARCHIVE_OK);
    ArchiveResult status = ARCHIVE_OK;
    int16_t blocks = 0;
    while (status == ARCHIVE_OK && blocks < 100) {
        status = Append(NumberedBlock(static_cast<int16_t>(blocks + 1)), FRAMES_PER_BLOCK);
        blocks += status == ARCHIVE_OK;
    }
    EXPECT_EQ(status, ARCHIVE_WRITE_FAILED);
    // Told as a full disk, not as some other failure.
    EXPECT_EQ(TestArchive().writeError, static_cast<uint32_t>(ERROR_DISK_FULL));
    EXPECT_GT(blocks, 0);
    EXPECT_EQ(ArchivePosition(TestArchive()), 44 + blocks * BLOCK);
    EXPECT_EQ(FinaliseArchive(TestArchive()), ARCHIVE_OK);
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
    ASSERT_EQ(OpenArchive(TestArchive(), path.c_str(), 8000, foundRate), ARCHIVE_OK);
    EXPECT_EQ(Append(NumberedBlock(1), FRAMES_PER_BLOCK), ARCHIVE_OK);
    EXPECT_EQ(ArchivePosition(TestArchive()), length + BLOCK);
    EXPECT_EQ(Append(NumberedBlock(2), FRAMES_PER_BLOCK), ARCHIVE_NEXT_FILE);
    EXPECT_EQ(TestArchive().path, next);
    EXPECT_EQ(Append(NumberedBlock(3), FRAMES_PER_BLOCK), ARCHIVE_OK);
    EXPECT_EQ(FinaliseArchive(TestArchive()), ARCHIVE_OK);

    EXPECT_EQ(FileLength(path), uint64_t{length} + BLOCK);
    EXPECT_EQ(HeaderOf(path).dataSize, length + BLOCK - 44);
    EXPECT_EQ(HeaderOf(path).riffSize, length + BLOCK - 8);
    EXPECT_EQ(ReadAll(foreign), std::vector<unsigned char>(notes.begin(), notes.end()));

    // Back onto the full file: straight on into the one with room.
    ASSERT_EQ(OpenArchive(TestArchive(), path.c_str(), 8000, foundRate), ARCHIVE_NEXT_FILE);
    EXPECT_EQ(TestArchive().path, next);
    EXPECT_EQ(Append(NumberedBlock(4), FRAMES_PER_BLOCK), ARCHIVE_OK);
    EXPECT_EQ(FinaliseArchive(TestArchive()), ARCHIVE_OK);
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
    EXPECT_EQ(OpenArchive(TestArchive(), path.c_str(), 8000, foundRate), ARCHIVE_FULL);
    EXPECT_EQ(ArchivePosition(TestArchive()), 0u);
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
    ASSERT_EQ(OpenArchive(TestArchive(), path.c_str(), 44100, foundRate), ARCHIVE_OK);
    ASSERT_EQ(FinaliseArchive(TestArchive()), ARCHIVE_OK);
    DeleteFileW(Wide(path).c_str());

    const std::string longer = folder + std::string(PATH_UNITS - folder.size() - 4, 'n') + ".wav";
    EXPECT_EQ(OpenArchive(TestArchive(), longer.c_str(), 44100, foundRate), ARCHIVE_PATH_TOO_LONG);
    EXPECT_EQ(ArchivePosition(TestArchive()), 0u);
    EXPECT_EQ(Append(NumberedBlock(1), FRAMES_PER_BLOCK), ARCHIVE_OK);
    EXPECT_EQ(FinaliseArchive(TestArchive()), ARCHIVE_OK);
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
    ASSERT_EQ(OpenArchive(TestArchive(), (deep + "эфир.wav").c_str(), 44100, foundRate),
              ARCHIVE_OK);
    ASSERT_EQ(Append(NumberedBlock(1), FRAMES_PER_BLOCK), ARCHIVE_OK);
    ASSERT_EQ(FinaliseArchive(TestArchive()), ARCHIVE_OK);
    ExpectArchive(deep + "эфир.wav", 44100, 1);
    ExpectReadBack(deep + "эфир.wav", 44100, 32768);
}

} // namespace

namespace {

// Bytes the system cannot read as Windows reads them are refused, never
// guessed at: a path that is no UTF-8 names no file and makes no folder
// (it would name another, its stray bytes turned into U+FFFD), and a file
// time past the last date the system reads is no time.
TEST_F(ArchiveTest, BytesTheSystemCannotReadAreRefused) {
    const std::string stray = TestPath("stray\xff.wav");
    wchar_t wide[PATH_UNITS];
    EXPECT_FALSE(WidePath(stray.c_str(), wide));
    uint32_t foundRate = 0;
    EXPECT_EQ(OpenArchive(TestArchive(), stray.c_str(), 44100, foundRate), ARCHIVE_CANNOT_OPEN);
    EXPECT_NE(MakeArchiveFolder(TestPath("stray\xc3\\x.wav").c_str()), 0u);
    const LocalTime past = LocalTimeAt(UINT64_MAX);
    EXPECT_EQ(std::string(FormatLocalTime(past).text), "1601-01-01T00:00:00+00:00");
}

} // namespace
