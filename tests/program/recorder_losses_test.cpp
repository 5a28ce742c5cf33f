// The recorder window end to end when audio is lost or cannot be kept: a full
// disk or archive, a held-up window, a stalled device, a timeline that cannot
// be written, silence, and monitoring with no file.
#include "recorder_driver.h"

#include "archive/wav_header.h"
#include "signal/signal.h"

#include <cstring>

namespace {

// Empties the small drive G: of what a try before this one left there, and
// this PC's folder of the audio it kept: the test fills the drive on
// purpose, and a try that failed midway leaves it full and its audio
// waiting, which every window after it would name in its caption.
void EmptySmallDrive() {
    for (int file = 0; file < 4; file++) {
        const std::string waiting = WaitingFile("window-kept");
        if (waiting.empty()) {
            break;
        }
        DeleteFileW(Wide(waiting).c_str());
        DeleteFileW(Wide(waiting.substr(0, waiting.size() - 4) + ".labels.txt").c_str());
    }
    for (const std::string folder : {"G:\\Harkwell\\", "G:\\"}) {
        WIN32_FIND_DATAA found;
        const HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            continue;
        }
        do {
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                DeleteFileA((folder + found.cFileName).c_str());
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA("G:\\Harkwell");
}

// G: is a small drive that the test run mounts (one test uses it, so that
// no other fills it meanwhile). Once it is full the recording goes on,
// saying so, its audio kept on this PC's disk; Close asks nothing more and
// ends at once, leaving whole blocks under a true header in the archive, and
// the rest in a true WAV on this PC. With this PC's folder on G: too, what
// waits stays in memory for a disk that may yet be freed; closing asks
// whether to wait for it, and No gives up what waits, told, leaving whole
// blocks under a true header.
TEST_F(Recorder, FullDiskKeepsTheAudioOnThisPCOrWaitsWhenThatIsFullToo) {
    if (GetFileAttributesA("G:\\") == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "no small drive G: (mounting a tmpfs needs root)";
    }
    // Audio kept on this PC in a folder of the test's own: another test's
    // Harkwell would join what waits in the shared one to its archive here.
    char othersLocal[MAX_PATH] = "";
    GetEnvironmentVariableA("LOCALAPPDATA", othersLocal, MAX_PATH);
    for (const char* folder : {"C:\\fulldisk", "C:\\fulldisk\\Local"}) {
        CreateDirectoryA(folder, nullptr);
    }
    SetEnvironmentVariableA("LOCALAPPDATA", "C:\\fulldisk\\Local");
    EmptySmallDrive();
    ASSERT_NO_FATAL_FAILURE(RelaunchWithLocalData("C:\\fulldisk\\Local"));
    const std::string kept = "G:\\window-kept.wav";
    SetUpRecording(kept, 0);
    Press(ID_START);
    ASSERT_TRUE(WaitFor([&] { return Caption().find(", kept on this PC (") != std::string::npos; }))
        << Caption();
    EXPECT_NE(Caption().find("disk full for "), std::string::npos) << Caption();
    EXPECT_TRUE(Recording());
    Press(IDCANCEL);
    EXPECT_EQ(TakeMessage(IDYES), "Harkwell is recording. Stop the recording and close?");
    ASSERT_EQ(WaitForSingleObject(process_, PATIENCE_MS), WAIT_OBJECT_0) << TakeMessage();
    uint32_t frames = ExpectTrueArchive(kept, 44100);
    EXPECT_EQ(frames % FRAMES_PER_BLOCK, 0u);
    EXPECT_GT(frames, 0u);
    DeleteFileA(kept.c_str());
    const std::string waiting = WaitingFile("window-kept");
    ASSERT_NE(waiting, "");
    EXPECT_GT(ExpectTrueArchive(waiting, 44100), 0u);
    DeleteFileW(Wide(waiting).c_str());
    DeleteFileW(Wide(waiting.substr(0, waiting.size() - 4) + ".labels.txt").c_str());

    ASSERT_NO_FATAL_FAILURE(RelaunchWithLocalData("G:"));
    const std::string path = "G:\\window-full.wav";
    DeleteFileA(path.c_str());
    SetUpRecording(path, 0);
    Press(ID_START);
    ASSERT_TRUE(WaitFor([&] { return Caption().find("disk full for ") != std::string::npos; }))
        << Caption() << (Find("H A R K") ? ": " + TakeMessage() : "");
    EXPECT_NE(Caption().find(" s of audio waiting"), std::string::npos) << Caption();
    EXPECT_TRUE(Recording());
    Press(IDCANCEL);
    EXPECT_EQ(TakeMessage(IDYES), "Harkwell is recording. Stop the recording and close?");
    const std::string question = TakeMessage(IDNO);
    EXPECT_EQ(question.rfind("The archive's disk is full, and ", 0), 0u) << question;
    const std::string message = TakeMessage();
    EXPECT_NE(message.find("disk full"), std::string::npos) << message;
    EXPECT_NE(message.find("is not in it"), std::string::npos) << message;
    ASSERT_EQ(WaitForSingleObject(process_, PATIENCE_MS), WAIT_OBJECT_0);
    frames = ExpectTrueArchive(path, 44100);
    EXPECT_EQ(frames % FRAMES_PER_BLOCK, 0u);
    EXPECT_GT(frames, 0u);
    const std::string copy = TestPath("window-full.wav");
    ASSERT_TRUE(CopyFileA(path.c_str(), copy.c_str(), FALSE));
    DeleteFileA(path.c_str());
    RemoveDirectoryA("G:\\Harkwell");
    SetEnvironmentVariableA("LOCALAPPDATA", othersLocal);
    ExpectReadBack(copy, 44100, frames);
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
