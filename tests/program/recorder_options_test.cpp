// Harkwell started with options, as a shortcut or a scheduled task starts
// it, on the null capture device.
#include "recorder_driver.h"

#include <mmsystem.h>

namespace {

// Each test starts the program with a command line of its own.
class CommandLine : public Recorder {
  protected:
    void SetUp() override {}

    void OpenWith(const std::string& arguments) {
        ASSERT_NO_FATAL_FAILURE(Launch(arguments));
        ASSERT_TRUE(WaitFor([&] { return (window_ = Find("Harkwell")) != nullptr; }));
    }

    void WaitForRecording() {
        ASSERT_TRUE(WaitFor([&] { return Recording() || Find("H A R K"); }));
        ASSERT_TRUE(Recording()) << "instead: " << TakeMessage();
    }

    // Ends the program's run and returns its exit code.
    DWORD Ended() {
        EXPECT_EQ(WaitForSingleObject(process_, PATIENCE_MS), WAIT_OBJECT_0);
        DWORD code = 99;
        GetExitCodeProcess(process_, &code);
        CloseHandle(process_);
        process_ = nullptr;
        return code;
    }
};

// The capture device's name as the window lists it, in UTF-8.
std::string DeviceName() {
    WAVEINCAPSW caps = {};
    EXPECT_EQ(waveInGetDevCapsW(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    char name[128] = "";
    WideCharToMultiByte(CP_UTF8, 0, caps.szPname, -1, name, sizeof name, nullptr, nullptr);
    return name;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Started with "start recording now" into a file in folders that do not yet
// exist (made without asking), it records at once at the rate given; started
// again with the same command line after a power cut, it goes on in the same
// archive, and what the first run stored is kept.
TEST_F(CommandLine, StartNowRecordsAndGoesOnAfterAPowerCut) {
    const std::string top = ProgramFolder() + "test-files\\start now";
    const std::string path = top + "\\new folder\\archive.wav";
    DeleteFileA(path.c_str());
    RemoveDirectoryA((top + "\\new folder").c_str());
    RemoveDirectoryA(top.c_str());
    ASSERT_EQ(GetFileAttributesA(top.c_str()), INVALID_FILE_ATTRIBUTES);
    // Windows' quoting: a quoted stretch inside an argument, spaces and all.
    const std::string line =
        "/device " + Quoted(DeviceName()) + " -RATE 22050 /file:" + Quoted(path) + " --Start";

    ASSERT_NO_FATAL_FAILURE(OpenWith(line));
    EXPECT_EQ(Text(ID_FILE_NAME), path);
    EXPECT_EQ(Selection(ID_RATE_LIST), 2);
    ASSERT_NO_FATAL_FAILURE(WaitForRecording());
    ASSERT_TRUE(WaitFor([&] { return FileLength(path) >= 44 + 2 * BLOCK; }));
    TerminateProcess(process_, 9);
    Ended();
    const std::vector<unsigned char> before = ReadAll(path);
    ASSERT_GE(before.size(), 44 + 2 * BLOCK);

    ASSERT_NO_FATAL_FAILURE(OpenWith(line));
    ASSERT_NO_FATAL_FAILURE(WaitForRecording());
    ASSERT_TRUE(WaitFor([&] { return FileLength(path) >= before.size() + 2 * BLOCK; }));
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    const uint32_t frames = ExpectTrueArchive(path, 22050);
    const std::vector<unsigned char> after = ReadAll(path);
    EXPECT_TRUE(std::equal(before.begin() + 44, before.end(), after.begin() + 44));
    const std::string copy = TestPath("start-now.wav");
    ASSERT_TRUE(CopyFileA(path.c_str(), copy.c_str(), FALSE));
    ExpectReadBack(copy, 22050, frames);
    EXPECT_EQ(CloseAndWait(), 0u);
}

// Without "start recording now" the options only set the window up: the
// device by its name, the rate, and the file, a relative name shown in full
// as Windows resolves it.
// Nothing is recorded until Start is pressed.
TEST_F(CommandLine, OptionsSetTheWindowUp) {
    char folder[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, folder);
    const std::string relative = "made up/../options set the window up.wav";
    const std::string full = std::string(folder) + "\\options set the window up.wav";
    DeleteFileA(full.c_str());

    ASSERT_NO_FATAL_FAILURE(
        OpenWith("--device=" + Quoted(DeviceName()) + " -rate:8000 /FILE " + Quoted(relative)));
    EXPECT_EQ(Selection(ID_DEVICE_LIST), 0);
    EXPECT_EQ(Selection(ID_RATE_LIST), 4);
    EXPECT_EQ(Text(ID_FILE_NAME), full);
    EXPECT_TRUE(Idle());
    // Close comes after anything the program posted itself as it started.
    EXPECT_EQ(CloseAndWait(), 0u);
    EXPECT_EQ(GetFileAttributesA(full.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A wrong command line is refused in a message that names what is wrong, and
// the program ends there: no window, nothing recorded, no file or folder
// made. Asking for the options shows them the same way.
TEST_F(CommandLine, RefusalsAndUsageEndTheProgramTouchingNothing) {
    const std::string folder = ProgramFolder() + "test-files\\refused";
    const std::string file = " /file " + Quoted(folder + "\\archive.wav");
    struct {
        std::string arguments;
        std::string says;
        DWORD exitCode;
    } cases[] = {
        {"/bogus" + file + " /start", "\"/bogus\" is not an option of Harkwell.", 2},
        {"/rate 12345" + file + " /start", "\"12345\" is not a rate", 2},
        {"/device \"No Such Device\"" + file,
         "The input device \"No Such Device\" is not connected.", 2},
        // A name longer than WinMM gives names the limit and the devices there.
        {"/device " + std::string(32, 'n') + file,
         "only the first 31 characters of a device's name, \"" + std::string(31, 'n') +
             "\", and no input device connected has that name. The input devices connected "
             "are: \"" +
             DeviceName() + "\".",
         2},
        {file + " /start /START", "The option /START is given twice.", 2},
        {Quoted(folder + "\\archive.wav") + " /start", "is not an option of Harkwell.", 2},
        {file + " /start /?", "/start", 0},
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(Launch(c.arguments));
        ASSERT_TRUE(WaitFor([&] { return Find("H A R K") != nullptr; })) << c.arguments;
        EXPECT_EQ(Find("Harkwell"), nullptr) << c.arguments;
        const std::string message = TakeMessage();
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_EQ(Ended(), c.exitCode) << c.arguments;
        EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES) << c.arguments;
    }
}

// An archive refused at "start recording now" gets the very message the
// window gives, and is left as it is; so does a path whose folder cannot be
// made, with no question asked first. The window stays, idle.
TEST_F(CommandLine, RefusedArchiveIsReportedAsFromTheWindow) {
    const std::string notes = TestPath("start-now-notes.wav");
    const std::string list = "shopping list\r\n";
    const std::vector<unsigned char> content(list.begin(), list.end());
    WriteAll(notes, content);
    // A file stands where a folder of the path should be.
    const std::string blocked = notes + "\\below\\archive.wav";
    struct {
        std::string path;
        std::string message;
    } cases[] = {
        {notes,
         "This file is not an archive of 16-bit stereo WAV audio, and has been left as it is:\n" +
             notes},
        {blocked, "The archive file cannot be opened:\n" + blocked + "\n"},
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(OpenWith("/file " + Quoted(c.path) + " /start"));
        const std::string message = TakeMessage();
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
        EXPECT_TRUE(Idle());
        EXPECT_EQ(CloseAndWait(), 0u);
        CloseHandle(process_);
        process_ = nullptr;
        EXPECT_EQ(ReadAll(notes), content);
    }
}

} // namespace
