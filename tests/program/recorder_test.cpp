// The recorder window end to end, on a null capture device that fills
// buffers with silence faster than real time.
#include "recorder_driver.h"

#include "archive/wav_header.h"
#include "signal/signal.h"

#include <cstring>

#include <dbt.h>

namespace {

TEST_F(Recorder, FirstWindow) {
    ExpectFirstWindow(1);
    // The manifest gives the window the common controls with visual styles,
    // not the system's classic ones (the test program's own).
    WNDCLASSEXA classic = {};
    classic.cbSize = sizeof classic;
    const ATOM classicButton = static_cast<ATOM>(GetClassInfoExA(nullptr, "Button", &classic));
    ASSERT_NE(classicButton, 0);
    EXPECT_NE(GetClassLongA(GetDlgItem(window_, ID_START), GCW_ATOM), classicButton);
    EXPECT_EQ(CloseAndWait(), 0u);
}

// The program's name and the project's version, as Windows shows them.
TEST(Program, VersionResource) {
    const std::string program = ProgramFolder() + "harkwell.exe";
    DWORD unused = 0;
    std::vector<char> info(GetFileVersionInfoSizeA(program.c_str(), &unused));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(
        GetFileVersionInfoA(program.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &size));
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(HARKWELL_VERSION_MINOR, HARKWELL_VERSION_MAJOR));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, HARKWELL_VERSION_PATCH));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    const auto text = [&](const std::string& name) {
        char* value = nullptr;
        const std::string key = "\\StringFileInfo\\040904B0\\" + name;
        return VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &size)
                   ? std::string(value)
                   : std::string("(none)");
    };
    const std::string version = std::to_string(HARKWELL_VERSION_MAJOR) + "." +
                                std::to_string(HARKWELL_VERSION_MINOR) + "." +
                                std::to_string(HARKWELL_VERSION_PATCH);
    EXPECT_EQ(text("ProductName"), "Harkwell");
    EXPECT_EQ(text("ProductVersion"), version);
    EXPECT_EQ(text("FileVersion"), version);
    EXPECT_EQ(text("FileDescription"), "Harkwell audio recorder");
}

// Windows tells of a change of devices: the list is read again and the
// device chosen stays chosen, also when the list showed none chosen, as
// while the chosen device is unplugged. (Wine reads its devices once per
// process, so the list itself cannot change here.)
TEST_F(Recorder, DeviceChangeKeepsTheChoice) {
    const std::vector<std::string> devices = ListOf(ID_DEVICE_LIST);
    ASSERT_EQ(devices.size(), 1u);
    SendMessageA(window_, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
    EXPECT_EQ(ListOf(ID_DEVICE_LIST), devices);
    EXPECT_EQ(Selection(ID_DEVICE_LIST), 0);
    SendDlgItemMessageA(window_, ID_DEVICE_LIST, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SendMessageA(window_, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
    EXPECT_EQ(Selection(ID_DEVICE_LIST), 0);
    EXPECT_EQ(CloseAndWait(), 0u);
}

// Task Scheduler runs its tasks below normal priority unless told otherwise
// (Wine starts every program at normal, so the test lowers it as Windows
// would): a recording runs at normal priority all the same, or above if it
// was started so. The window's thread, which gives the device its buffers
// back, runs above the writer's.
TEST_F(Recorder, RecordsAtNormalPriorityOrAbove) {
    const struct {
        DWORD given;
        DWORD recording;
    } cases[] = {
        {IDLE_PRIORITY_CLASS, NORMAL_PRIORITY_CLASS},
        {BELOW_NORMAL_PRIORITY_CLASS, NORMAL_PRIORITY_CLASS},
        {ABOVE_NORMAL_PRIORITY_CLASS, ABOVE_NORMAL_PRIORITY_CLASS},
    };
    SetUpRecording("", 0);
    for (const auto& c : cases) {
        ASSERT_TRUE(SetPriorityClass(process_, c.given));
        ASSERT_EQ(GetPriorityClass(process_), c.given);
        Press(ID_START);
        ASSERT_TRUE(WaitFor([&] { return Recording(); }));
        EXPECT_EQ(GetPriorityClass(process_), c.recording) << c.given;
        ASSERT_NO_FATAL_FAILURE(StopRecording());
    }
    HANDLE thread =
        OpenThread(THREAD_QUERY_INFORMATION, FALSE, GetWindowThreadProcessId(window_, nullptr));
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_ABOVE_NORMAL);
    CloseHandle(thread);
    EXPECT_EQ(CloseAndWait(), 0u);
}

// Two recordings at 11025 Hz to one path, then a refused third at 22050 Hz.
TEST_F(Recorder, RecordsAppendsAndRefusesAnotherRate) {
    const std::string path = TestPath("window11025.wav");
    SetUpRecording(path, 3);
    ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, 3));
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    const uint32_t first = ExpectTrueArchive(path, 11025);
    // Silence from trackers at rest: no level, no clipping. The elapsed time
    // is the archive's length before the last block was appended.
    EXPECT_EQ(Text(ID_LEFT_LEVEL), "");
    EXPECT_EQ(Text(ID_RIGHT_LEVEL), "-inf dB");
    EXPECT_EQ(Text(ID_LEFT_CLIPS), "0 clipped");
    EXPECT_EQ(Text(ID_RIGHT_CLIPS), "0 clipped");
    EXPECT_EQ(Text(ID_ELAPSED), FormatElapsed(LastWriteAt(0, first), 11025));

    ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, 2));
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    const uint32_t both = ExpectTrueArchive(path, 11025);
    EXPECT_GE(both, first + 2 * FRAMES_PER_BLOCK);
    EXPECT_EQ(Text(ID_ELAPSED), FormatElapsed(LastWriteAt(first, both), 11025));
    ExpectReadBack(path, 11025, both);

    const std::vector<unsigned char> before = ReadAll(path);
    SendDlgItemMessageA(window_, ID_RATE_LIST, CB_SETCURSEL, 2, 0);
    Press(ID_START);
    const std::string message = TakeMessage();
    EXPECT_NE(message.find("11025 Hz"), std::string::npos) << message;
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_TRUE(Idle());
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(CloseAndWait(), 0u);
}

// Start and Stop pressed together: Stop is queued ahead of any block-ready
// message, and the recording keeps what the device captured in between, less
// than a block at 8000 Hz; the new file plays.
TEST_F(Recorder, StopBeforeAnyBlock) {
    const std::string path = TestPath("stopped-at-once.wav");
    SetUpRecording(path, 4);
    Press(ID_START);
    Press(ID_STOP);
    ASSERT_TRUE(WaitFor([&] { return Stopped(); }));
    const uint32_t frames = ExpectTrueArchive(path, 8000);
    EXPECT_LT(frames, FRAMES_PER_BLOCK);
    ExpectReadBack(path, 8000, frames);
    EXPECT_EQ(CloseAndWait(), 0u);
}

// A path longer than Windows allows (259 UTF-16 units; the emoji takes two)
// is refused, showing the whole name; nothing starts, and no file is made
// under any part of the name.
TEST_F(Recorder, PathLongerThanWindowsAllowsIsRefusedWhole) {
    const std::string folder = ProgramFolder() + "test-files\\";
    ASSERT_LT(folder.size(), 200u);
    std::string path = folder + "🎙";
    while (Utf16Length(path.c_str()) < PATH_UNITS - 4) {
        path += "ж";
    }
    path += ".wav";
    ASSERT_EQ(Utf16Length(path.c_str()), PATH_UNITS);
    SetDlgItemTextW(window_, ID_FILE_NAME, Wide(path).c_str());
    Press(ID_START);
    const std::string message = TakeMessage();
    EXPECT_NE(message.find("longer than Windows allows"), std::string::npos) << message;
    EXPECT_NE(message.find("260 characters"), std::string::npos) << message;
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_TRUE(Idle());
    EXPECT_EQ(Text(ID_ELAPSED), "Static");
    for (size_t cut = folder.size() + 1; cut <= path.size(); cut++) {
        if (cut == path.size() || (path[cut] & 0xC0) != 0x80) { // whole characters
            EXPECT_EQ(GetFileAttributesW(Wide(path.substr(0, cut)).c_str()),
                      INVALID_FILE_ATTRIBUTES);
        }
    }
    EXPECT_EQ(CloseAndWait(), 0u);
}

// The system's words for an error, as a message box shows them (without the
// line break they end with).
std::string SystemWords(DWORD error) {
    char words[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                   MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), words, sizeof words, nullptr);
    return std::string(words, strcspn(words, "\r\n"));
}

// Files that cannot be opened or are not archives: a message naming the
// path and, for a file that cannot be opened, why in the system's words; the
// recorder idle, and nothing created or changed.
TEST_F(Recorder, RefusedArchivesAreReportedAndLeftAlone) {
    const std::string notes = TestPath("notes.wav");
    const std::string list = "shopping list\r\n";
    const std::vector<unsigned char> content(list.begin(), list.end());
    WriteAll(notes, content);
    // A file where the folder should be: no folder can be made there.
    const std::string missing = notes + "\\output.wav";
    const std::string folder = TestPath("a folder.wav");
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string busy = TestPath("busy.wav");
    WriteAll(busy, content);
    // Held open, unshared, as another program recording to it would.
    HANDLE held = CreateFileA(busy.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    struct {
        std::string path;
        const char* says;
        DWORD error;
    } cases[] = {
        {missing, "cannot be opened", ERROR_PATH_NOT_FOUND},
        {folder, "cannot be opened", ERROR_ACCESS_DENIED},
        {busy, "cannot be opened", ERROR_SHARING_VIOLATION},
        {notes, "not an archive", ERROR_SUCCESS},
    };
    for (const auto& c : cases) {
        SetUpRecording(c.path, 0);
        Press(ID_START);
        const std::string message = TakeMessage();
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_NE(message.find(c.path), std::string::npos) << message;
        if (c.error != ERROR_SUCCESS) {
            const std::string words = SystemWords(c.error);
            EXPECT_FALSE(words.empty());
            EXPECT_NE(message.find(words), std::string::npos) << message;
        }
        EXPECT_TRUE(Idle());
    }
    CloseHandle(held);
    for (const std::string& path : {notes, busy}) {
        EXPECT_EQ(ReadAll(path), content) << path;
    }
    EXPECT_EQ(GetFileAttributesA(folder.c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(CloseAndWait(), 0u);
}

// A name with characters outside the user's code page: the recorder works in
// UTF-8 (Wine honours the manifest's code page, as Windows 10 1903 and later
// do), so the archive is stored under exactly that name. In code page 1252 the
// name would come out as "Zürich – ??.wav", which no file may be called.
TEST_F(Recorder, NameOutsideTheCodePageIsKeptExactly) {
    const std::string folder = ProgramFolder() + "test-files\\"; // plain ASCII
    const std::wstring path =
        std::wstring(folder.begin(), folder.end()) + L"Z\u00fcrich \u2013 \u9332\u97f3.wav";
    DeleteFileW(path.c_str());
    SetDlgItemTextW(window_, ID_FILE_NAME, path.c_str());
    Press(ID_START);
    ASSERT_TRUE(WaitFor([&] { return Recording() || Find("H A R K"); }));
    ASSERT_TRUE(Recording()) << "instead: " << TakeMessage();
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ASSERT_TRUE(WaitFor([&] {
        return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
               data.nFileSizeLow >= 44 + BLOCK;
    }));
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    // Read back under a plain name.
    const std::string copy = TestPath("name-outside-the-code-page.wav");
    const std::wstring wideCopy(copy.begin(), copy.end());
    ASSERT_TRUE(CopyFileW(path.c_str(), wideCopy.c_str(), FALSE));
    ASSERT_TRUE(DeleteFileW(path.c_str()));
    const uint32_t frames = ExpectTrueArchive(copy, 44100);
    EXPECT_GE(frames, FRAMES_PER_BLOCK);
    ExpectReadBack(copy, 44100, frames);
    EXPECT_EQ(CloseAndWait(), 0u);
}

TEST_F(Recorder, CloseWhileRecordingLeavesAPlayableArchive) {
    const std::string path = TestPath("window-closed.wav");
    SetUpRecording(path, 1);
    ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, 2));
    Press(IDCANCEL);
    EXPECT_EQ(TakeMessage(IDYES), "Harkwell is recording. Stop the recording and close?");
    ASSERT_EQ(WaitForSingleObject(process_, PATIENCE_MS), WAIT_OBJECT_0);
    ExpectReadBack(path, 32000, ExpectTrueArchive(path, 32000));
}

TEST_F(Recorder, KilledWhileRecordingLeavesAPlayableArchive) {
    const std::string path = TestPath("window-killed.wav");
    SetUpRecording(path, 0);
    ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, 3));
    TerminateProcess(process_, 9);
    WaitForSingleObject(process_, PATIENCE_MS);

    const uint64_t length = FileLength(path);
    ASSERT_GE(length, 44 + 3 * BLOCK);
    const uint32_t audio = static_cast<uint32_t>(length - 44);
    EXPECT_EQ(audio % BLOCK, 0u);
    const WavHeader header = HeaderOf(path);
    // Killed between a block and its header update, the header may lack
    // that one block; it never claims more than the file holds.
    EXPECT_TRUE(header.dataSize == audio || header.dataSize == audio - BLOCK)
        << header.dataSize << " of " << audio;
    ExpectReadBack(path, 44100, header.dataSize / 4);
}

} // namespace
