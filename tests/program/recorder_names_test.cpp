// Names in every script, typed into the file field as a keyboard types them,
// and the first recording into a folder that is not there yet.
#include "recorder_driver.h"

#include "archive/wav_header.h"

namespace {

class TypedNames : public Recorder {
  protected:
    // Presses Start on what was typed and waits for the recording or a box.
    bool Started() {
        Press(ID_START);
        EXPECT_TRUE(WaitFor([&] { return Recording() || Find("H A R K"); }));
        return Recording();
    }
};

// Each name is typed character by character (the emoji as its two halves),
// reaches the field as typed, and names the archive exactly: an outside
// reader finds and plays the file by that name.
TEST_F(TypedNames, EveryScriptNamesTheArchiveExactly) {
    const std::string folder = ProgramFolder() + "test-files\\";
    const char* names[] = {
        "Zażółć gęślą jaźń.wav", // Polish: "ł" must not become "l"
        "Запись эфира.wav",      "会议录音 第二场.wav",
        "Night 🎙 take.wav", // outside the Basic Multilingual Plane
        "a ü ł П 文.wav",
    };
    for (const char* name : names) {
        const std::string path = folder + name;
        Type(path);
        ASSERT_TRUE(WaitFor([&] { return Text(ID_FILE_NAME) == path; })) << Text(ID_FILE_NAME);
        ASSERT_TRUE(Started()) << name << ": " << TakeMessage();
        ASSERT_TRUE(WaitFor([&] { return FileLength(path) >= 44 + BLOCK; })) << name;
        ASSERT_NO_FATAL_FAILURE(StopRecording());
        const uint32_t frames = ExpectTrueArchive(path, 44100);
        EXPECT_GE(frames, FRAMES_PER_BLOCK) << name;
        ExpectReadBack(path, 44100, frames);
    }
    EXPECT_EQ(CloseAndWait(), 0u);
}

// 200 Cyrillic letters make a name Windows stores (204 characters), but 404
// bytes of UTF-8 on Linux, whose limit is 255: under Wine it is refused, and
// the refusal shows the whole name as typed, with the system's reason.
TEST_F(TypedNames, LongCyrillicNameIsStoredOrRefusedWhole) {
    const std::string letters = "абвгдежзийклмнопрстуфхцчшщъыьэюя";
    std::string name;
    for (size_t i = 0; i < 200; i++) {
        name += letters.substr(2 * (i % 32), 2);
    }
    ASSERT_EQ(Utf16Length(name.c_str()), 200u);
    const std::string path = ProgramFolder() + "test-files\\" + name + ".wav";
    Type(path);
    ASSERT_TRUE(WaitFor([&] { return Text(ID_FILE_NAME) == path; }));
    if (Started()) {
        // Windows: the archive is there under the whole name.
        ASSERT_TRUE(WaitFor([&] { return FileLength(path) >= 44 + BLOCK; }));
        ASSERT_NO_FATAL_FAILURE(StopRecording());
        EXPECT_GE(ExpectTrueArchive(path, 44100), FRAMES_PER_BLOCK);
    } else {
        const std::string message = TakeMessage();
        EXPECT_NE(message.find("cannot be opened:\n" + path + "\n"), std::string::npos) << message;
        EXPECT_GT(message.size(), path.size() + 30) << "no reason given: " << message;
        EXPECT_TRUE(Idle());
    }
    EXPECT_EQ(CloseAndWait(), 0u);
}

// A typed name whose archive is full (4 GB, sparse, with room for one
// block) goes on in the next file of its sequence, and the field shows that
// name as it is.
TEST_F(TypedNames, FullArchiveGoesOnUnderTheNextName) {
    const std::string path = TestPath("Ночной эфир 夜.wav");
    const std::string next = TestPath("Ночной эфир 夜-2.wav");
    const uint32_t length = 4294836220u;
    MakeSparseArchive(path, 44100, length);
    Type(path);
    ASSERT_TRUE(WaitFor([&] { return Text(ID_FILE_NAME) == path; }));
    ASSERT_TRUE(Started()) << TakeMessage();
    ASSERT_TRUE(WaitFor([&] { return FileLength(next) >= 44 + BLOCK; }));
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    EXPECT_EQ(Text(ID_FILE_NAME), next);
    EXPECT_EQ(FileLength(path), uint64_t{length} + BLOCK);
    EXPECT_EQ(HeaderOf(path).dataSize, length + BLOCK - 44);
    ExpectReadBack(next, 44100, ExpectTrueArchive(next, 44100));
    DeleteFileW(Wide(path).c_str());
    EXPECT_EQ(CloseAndWait(), 0u);
}

// The default archive's folder, c:\archive, is missing on a new PC: the
// recorder asks, naming it; No records nothing and makes nothing.
TEST_F(Recorder, FirstRunNoMakesNothing) {
    ASSERT_EQ(GetFileAttributesW(L"c:\\archive"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Text(ID_FILE_NAME), "c:\\archive\\output.wav");
    Press(ID_START);
    const std::string question = TakeMessage(IDNO);
    EXPECT_NE(question.find("c:\\archive\n"), std::string::npos) << question;
    EXPECT_NE(question.find("Create it"), std::string::npos) << question;
    EXPECT_TRUE(Idle());
    EXPECT_EQ(Find("H A R K"), nullptr);
    EXPECT_EQ(Text(ID_ELAPSED), "Static");
    EXPECT_EQ(GetFileAttributesW(L"c:\\archive"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(CloseAndWait(), 0u);
}

// Yes makes every missing level and records into the new folder.
TEST_F(Recorder, FirstRunYesMakesTheFolderAndRecords) {
    const std::string top = ProgramFolder() + "test-files\\Первая запись";
    const std::string folder = top + "\\2026\\grudzień";
    const std::string path = folder + "\\output.wav";
    ASSERT_EQ(GetFileAttributesW(Wide(top).c_str()), INVALID_FILE_ATTRIBUTES);
    SetDlgItemTextW(window_, ID_FILE_NAME, Wide(path).c_str());
    Press(ID_START);
    const std::string question = TakeMessage(IDYES);
    EXPECT_NE(question.find(folder + "\n"), std::string::npos) << question;
    ASSERT_TRUE(WaitFor([&] { return Recording() || Find("H A R K"); }));
    ASSERT_TRUE(Recording()) << TakeMessage();
    ASSERT_TRUE(WaitFor([&] { return FileLength(path) >= 44 + BLOCK; }));
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    const uint32_t frames = ExpectTrueArchive(path, 44100);

    // The folder is there now: the next Start asks nothing.
    ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, 1));
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    EXPECT_GT(ExpectTrueArchive(path, 44100), frames);
    ExpectReadBack(path, 44100, ExpectTrueArchive(path, 44100));
    EXPECT_EQ(CloseAndWait(), 0u);
}

// A folder of 130 Cyrillic letters is 260 bytes, past Linux's limit of 255:
// under Wine the folder cannot be made after Yes, and that is shown with the
// system's reason; nothing records. (Windows makes it, and records.)
TEST_F(Recorder, FolderThatCannotBeMadeIsReported) {
    std::string name;
    for (int i = 0; i < 130; i++) {
        name += "ю";
    }
    const std::string folder = ProgramFolder() + "test-files\\" + name;
    const std::string path = folder + "\\output.wav";
    SetDlgItemTextW(window_, ID_FILE_NAME, Wide(path).c_str());
    Press(ID_START);
    EXPECT_NE(TakeMessage(IDYES).find(folder + "\n"), std::string::npos);
    ASSERT_TRUE(WaitFor([&] { return Recording() || Find("H A R K"); }));
    if (Recording()) {
        ASSERT_NO_FATAL_FAILURE(StopRecording());
        ExpectTrueArchive(path, 44100);
    } else {
        const std::string message = TakeMessage();
        EXPECT_NE(message.find("cannot be created:\n" + folder + "\n"), std::string::npos)
            << message;
        EXPECT_GT(message.size(), folder.size() + 45) << "no reason given: " << message;
        EXPECT_TRUE(Idle());
        EXPECT_EQ(GetFileAttributesW(Wide(path).c_str()), INVALID_FILE_ATTRIBUTES);
    }
    EXPECT_EQ(CloseAndWait(), 0u);
}

} // namespace
