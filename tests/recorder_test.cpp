// The recorder window end to end, on a null capture device that fills
// buffers with silence faster than real time.
#include "recorder_driver.h"

#include "archive/archive.h"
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

// G: is a small drive that the test run mounts: the recording ends by itself
// when it is full, says why, and leaves whole blocks with a true header.
TEST_F(Recorder, FullDiskEndsTheRecording) {
    if (GetFileAttributesA("G:\\") == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "no small drive G: (mounting a tmpfs needs root)";
    }
    const std::string path = "G:\\window-full.wav";
    DeleteFileA(path.c_str());
    SetUpRecording(path, 0);
    Press(ID_START);
    const std::string message = TakeMessage();
    EXPECT_NE(message.find("disk full"), std::string::npos) << message;
    EXPECT_TRUE(Idle());
    const uint32_t frames = ExpectTrueArchive(path, 44100);
    EXPECT_EQ(frames % FRAMES_PER_BLOCK, 0u);
    EXPECT_GT(frames, 0u);
    const std::string copy = TestPath("window-full.wav");
    ASSERT_TRUE(CopyFileA(path.c_str(), copy.c_str(), FALSE));
    DeleteFileA(path.c_str());
    ExpectReadBack(copy, 44100, frames);
    EXPECT_EQ(CloseAndWait(), 0u);
}

// A full archive (4 GB, sparse) whose sequence can have no next file, as its
// name would grow too long: the recording does not start, and says why.
TEST_F(Recorder, FullArchiveWithNoPossibleNextFileIsReported) {
    const std::string folder = ProgramFolder() + "test-files\\";
    const std::string path =
        TestPath(std::string(PATH_UNITS - 2 - 4 - folder.size(), 'n') + ".wav");
    const uint32_t length = 4294836220u + BLOCK;
    MakeSparseArchive(path, 44100, length);

    SetUpRecording(path, 0);
    Press(ID_START);
    const std::string message = TakeMessage();
    EXPECT_NE(message.find("4 GB"), std::string::npos) << message;
    EXPECT_TRUE(Idle());
    EXPECT_EQ(FileLength(path), length);
    EXPECT_EQ(HeaderOf(path).dataSize, length - 44);
    DeleteFileA(path.c_str());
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

// Lost seconds of a gap caption, "Harkwell - 1 gap, 2.6 s lost"; -1 if none.
double LostSeconds(const std::string& caption, unsigned expectedGaps) {
    unsigned gaps = 0;
    double lost = -1;
    const char* format =
        expectedGaps == 1 ? "Harkwell - %u gap, %lf s lost" : "Harkwell - %u gaps, %lf s lost";
    if (sscanf(caption.c_str(), format, &gaps, &lost) != 2 || gaps != expectedGaps) {
        return -1;
    }
    return lost;
}

// The window held up for longer than the ring lasts: the caption counts the
// gap and the time lost, which is the hold less the time the device took to
// fill the ring (a moment, for this device); the archive stays whole, and the
// next recording starts with a clean caption. The timeline beside the archive
// marks each recording's start and stop where its audio begins and ends, and
// the gap where the missing audio would have been: after the blocks that the
// ring held when the window was held up.
TEST_F(Recorder, HeldUpWindowShowsTheGap) {
    const std::string path = TestPath("window-gap.wav");
    char labelFile[512];
    ASSERT_TRUE(LabelFileName(path.c_str(), labelFile, sizeof labelFile));
    DeleteFileA(labelFile);
    const int64_t started = UtcSecondsNow();
    SetUpRecording(path, 0);
    ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, 2));
    EXPECT_EQ(Caption(), "Harkwell");

    const DWORD held = GetTickCount();
    const int64_t heldAt = UtcSecondsNow();
    SuspendThreads(true);
    // What the window stored before it stopped; perhaps less one block whose
    // handling it was in the middle of.
    const uint32_t storedBlocks = static_cast<uint32_t>((FileLength(path) - 44) / BLOCK);
    Sleep(8000);
    ResumeThreads();
    // The four full buffers and two more blocks: the gap is measured by then.
    ASSERT_TRUE(WaitFor([&] { return FileLength(path) >= 44 + 8 * BLOCK; }));
    ASSERT_TRUE(WaitFor([&] { return LostSeconds(Caption(), 1) > 0; })) << Caption();
    const double bound = (GetTickCount() - held) / 1000.0;
    const double lost = LostSeconds(Caption(), 1);
    // At worst the device fills the ring in real time, 4 x 743 ms.
    EXPECT_GE(lost, 8.0 - 2.98 - 0.05);
    EXPECT_LE(lost, bound + 0.05);

    ASSERT_NO_FATAL_FAILURE(StopRecording());
    EXPECT_EQ(LostSeconds(Caption(), 1), lost);
    const uint32_t first = ExpectTrueArchive(path, 44100);

    ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, 1));
    EXPECT_EQ(Caption(), "Harkwell");
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    const uint32_t both = ExpectTrueArchive(path, 44100);
    ExpectReadBack(path, 44100, both);
    EXPECT_EQ(CloseAndWait(), 0u);

    const std::vector<Label> labels = ReadLabels(path);
    ASSERT_EQ(labels.size(), 5u);
    const struct {
        uint32_t frame;
        const char* text;
    } want[] = {
        {0, "Recording started "},     {0, "Gap: "},
        {first, "Recording stopped "}, {first, "Recording started "},
        {both, "Recording stopped "},
    };
    for (size_t n = 0; n < labels.size(); n++) {
        EXPECT_EQ(labels[n].text.rfind(want[n].text, 0), 0u) << labels[n].text;
        if (n != 1) {
            EXPECT_EQ(LabelFrame(labels[n], 44100), want[n].frame) << labels[n].text;
        }
        const int64_t at = LabelUtcSeconds(labels[n]);
        EXPECT_GE(at, started - 1) << labels[n].text;
        EXPECT_LE(at, UtcSecondsNow()) << labels[n].text;
    }
    EXPECT_NE(labels[0].text.find(", 44100 Hz, "), std::string::npos) << labels[0].text;
    const uint32_t gapFrame = LabelFrame(labels[1], 44100);
    EXPECT_EQ(gapFrame % 32768, 0u);
    EXPECT_GE(gapFrame / 32768, storedBlocks + 4);
    EXPECT_LE(gapFrame / 32768, storedBlocks + 5);
    unsigned lostSeconds = 0, lostMs = 0;
    ASSERT_EQ(sscanf(labels[1].text.c_str(), "Gap: %u.%u s lost from ", &lostSeconds, &lostMs), 2)
        << labels[1].text;
    EXPECT_EQ((lostSeconds * 1000 + lostMs + 50) / 100, static_cast<unsigned>(lost * 10 + 0.5));
    // It began when the ring ran dry, while the window was held up.
    EXPECT_GE(LabelUtcSeconds(labels[1]), heldAt - 1);
    EXPECT_LE(LabelUtcSeconds(labels[1]), heldAt + 4);
}

// The device stops delivering: after three block periods the caption says
// so, and counts up; it ends when blocks come again, with nothing lost. Stop during a stall
// leaves a whole archive (under Wine, Stop waits for the device's threads).
TEST_F(Recorder, StalledDeviceRaisesTheAlarm) {
    const std::string path = TestPath("window-stall.wav");
    SetUpRecording(path, 0);
    ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, 1));

    SuspendThreads(false);
    unsigned first = 0, later = 0;
    const std::string alarm = WaitForCaption("Harkwell - no audio for ");
    ASSERT_EQ(sscanf(alarm.c_str(), "Harkwell - no audio for %u s", &first), 1) << alarm;
    EXPECT_GE(first, 2u); // 3 x 743 ms
    ASSERT_TRUE(WaitFor([&] {
        return sscanf(Caption().c_str(), "Harkwell - no audio for %u s", &later) == 1 &&
               later > first;
    }));
    ResumeThreads();
    ASSERT_TRUE(WaitFor([&] { return Caption().rfind("Harkwell - no audio", 0) != 0; }));
    EXPECT_TRUE(Recording());
    // A few slow seconds are not a lost device: it was not opened again,
    // which would have cost the audio queued in it.
    EXPECT_EQ(Caption(), "Harkwell");

    SuspendThreads(false);
    ASSERT_NE(WaitForCaption("Harkwell - no audio for "), "");
    Press(ID_STOP);
    Sleep(500);
    ResumeThreads();
    ASSERT_TRUE(WaitFor([&] { return Stopped(); }));
    EXPECT_EQ(Caption().rfind("Harkwell - no audio", 0), std::string::npos) << Caption();
    const uint32_t frames = ExpectTrueArchive(path, 44100);
    ExpectReadBack(path, 44100, frames);
    EXPECT_EQ(CloseAndWait(), 0u);

    // The timeline marks each stall where the audio stopped coming, with how
    // long it lasted: the first ended by blocks coming again, the second by Stop.
    const std::vector<Label> labels = ReadLabels(path);
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0].text.rfind("Recording started ", 0), 0u) << labels[0].text;
    unsigned seconds = 0, ms = 0;
    ASSERT_EQ(sscanf(labels[1].text.c_str(), "Stall: no audio for %u.%u s from ", &seconds, &ms), 2)
        << labels[1].text;
    EXPECT_GE(seconds, later);
    const uint32_t resumed = LabelFrame(labels[1], 44100);
    EXPECT_EQ(resumed % 32768, 0u);
    EXPECT_GE(resumed, 32768u);
    EXPECT_LE(resumed, frames);
    EXPECT_EQ(labels[2].text.rfind("Stall: no audio for ", 0), 0u) << labels[2].text;
    EXPECT_EQ(LabelFrame(labels[2], 44100), frames);
    EXPECT_EQ(labels[3].text.rfind("Recording stopped ", 0), 0u) << labels[3].text;
    EXPECT_EQ(LabelFrame(labels[3], 44100), frames);
}

// A label file that cannot be written, or a file of its name that is not a
// label file: the caption says that the timeline is not kept until Stop, the
// file is left as it is, and the audio is stored all the same.
TEST_F(Recorder, TimelineNotKeptIsSaidAndCostsNoAudio) {
    const std::string notes = "shopping list\r\n";
    struct {
        const char* name;
        bool folder;
        const char* caption;
    } cases[] = {
        {"untimed-folder", true, "Harkwell - timeline not kept: its file cannot be written"},
        {"untimed-notes", false, "Harkwell - timeline not kept: its file name is taken"},
    };
    for (const auto& c : cases) {
        const std::string path = TestPath(std::string(c.name) + ".wav");
        char labels[512];
        ASSERT_TRUE(LabelFileName(path.c_str(), labels, sizeof labels));
        if (c.folder) {
            CreateDirectoryA(labels, nullptr);
        } else {
            WriteAll(labels, {notes.begin(), notes.end()});
        }
        SetUpRecording(path, 0);
        ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, 2));
        EXPECT_EQ(Caption(), c.caption);
        ASSERT_NO_FATAL_FAILURE(StopRecording());
        EXPECT_EQ(Caption(), "Harkwell");
        EXPECT_GE(ExpectTrueArchive(path, 44100), 2 * FRAMES_PER_BLOCK);
        if (c.folder) {
            EXPECT_EQ(GetFileAttributesA(labels), FILE_ATTRIBUTE_DIRECTORY);
        } else {
            EXPECT_EQ(ReadAll(labels), std::vector<unsigned char>(notes.begin(), notes.end()));
        }
    }
    EXPECT_EQ(CloseAndWait(), 0u);
}

// With nothing set, the silence alarm waits for a minute of audio below
// -60 dBFS: the null device's digital silence raises it with the block that
// completes the minute, the 81st, and the timeline marks the silence where
// the recording began. It ends with the recording.
TEST_F(Recorder, DigitalSilenceIsToldAfterAMinute) {
    const std::string path = TestPath("silent-minute.wav");
    SetUpRecording(path, 0);
    Press(ID_START);
    ASSERT_TRUE(WaitFor([&] { return Recording(); }));
    const std::string alarm = WaitForCaption("Harkwell - silent for ");
    EXPECT_EQ(alarm.substr(alarm.size() - 4), " min") << alarm;
    EXPECT_GE(FileLength(path), 44 + 81 * BLOCK);
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    EXPECT_EQ(Caption(), "Harkwell");
    const uint32_t frames = ExpectTrueArchive(path, 44100);
    EXPECT_EQ(CloseAndWait(), 0u);
    const std::vector<Label> labels = ReadLabels(path);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[1].text.rfind("Silence from ", 0), 0u) << labels[1].text;
    EXPECT_EQ(LabelFrame(labels[1], 44100), 0u);
    EXPECT_EQ(labels[2].text.rfind("Recording stopped ", 0), 0u) << labels[2].text;
    EXPECT_EQ(LabelFrame(labels[2], 44100), frames);
}

// With no file name the meters run and nothing is stored, and the caption
// says so until Stop.
TEST_F(Recorder, EmptyNameMonitorsAndSaysSo) {
    SetUpRecording("", 0);
    Press(ID_START);
    ASSERT_TRUE(WaitFor([&] { return Recording(); }));
    EXPECT_EQ(Caption(), "Harkwell - monitoring, nothing is stored");
    ASSERT_TRUE(WaitFor([&] { return Text(ID_ELAPSED) == "0:0"; }));
    EXPECT_EQ(Caption(), "Harkwell - monitoring, nothing is stored");
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    EXPECT_EQ(Caption(), "Harkwell");
    EXPECT_EQ(CloseAndWait(), 0u);
}

} // namespace
