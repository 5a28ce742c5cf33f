// The warning before the disk fills, on drive H:, a tmpfs of 160 MB that the
// test run mounts and these tests fill as they need with a file of ballast.
#include "recorder_driver.h"

#include "archive/label_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const char DRIVE[] = "H:\\";
const char BALLAST[] = "H:\\ballast";

class DiskRecorder : public Recorder {
  protected:
    void SetUp() override {
        if (GetFileAttributesA(DRIVE) == INVALID_FILE_ATTRIBUTES) {
            GTEST_SKIP() << "no small drive H: (mounting a tmpfs needs root)";
        }
        DeleteFileA(BALLAST);
        Recorder::SetUp();
    }
    void TearDown() override {
        Recorder::TearDown();
        DeleteFileA(BALLAST);
    }

    static uint64_t FreeBytes() {
        ULARGE_INTEGER free = {};
        GetDiskFreeSpaceExA(DRIVE, &free, nullptr, nullptr);
        return free.QuadPart;
    }

    // Fills the drive until `free` bytes are left, with data, not a hole.
    static void LeaveFree(uint64_t free) {
        const uint64_t size = FreeBytes() - free;
        HANDLE file = CreateFileA(BALLAST, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        static char chunk[1 << 20];
        memset(chunk, 0x55, sizeof chunk);
        for (uint64_t done = 0; done < size;) {
            const DWORD part = static_cast<DWORD>(std::min<uint64_t>(sizeof chunk, size - done));
            DWORD written = 0;
            ASSERT_TRUE(WriteFile(file, chunk, part, &written, nullptr));
            done += written;
        }
        CloseHandle(file);
    }
};

// Minutes shown in a caption's disk note, or -1 if it has none.
int DiskMinutes(const std::string& caption) {
    const size_t note = caption.find("disk full in ");
    unsigned minutes = 0;
    if (note == std::string::npos ||
        sscanf(caption.c_str() + note, "disk full in %u min", &minutes) != 1) {
        return -1;
    }
    return static_cast<int>(minutes);
}

// Under an hour of recording left at 8000 Hz (32000 bytes a second): the
// caption tells the minutes that the free space holds at that rate, and the
// note goes when space is freed. The device is held up while the figures are
// compared, so that nothing is written meanwhile.
TEST_F(DiskRecorder, WarnsOfTheDiskFillingAndStopsWhenSpaceIsFreed) {
    const std::string path = "H:\\warned.wav";
    DeleteFileA(path.c_str());
    ASSERT_NO_FATAL_FAILURE(LeaveFree(64 << 20)); // about 34 minutes
    SetUpRecording(path, 4);
    Press(ID_START);
    ASSERT_TRUE(WaitFor([&] { return Recording() || Find("H A R K"); }));
    ASSERT_TRUE(Recording()) << "instead: " << TakeMessage();
    EXPECT_EQ(Caption().rfind("Harkwell - ", 0), 0u) << Caption();
    ASSERT_TRUE(WaitFor([&] { return FileLength(path) >= 44 + 3 * BLOCK; }));

    SuspendThreads(false);
    // Whatever the device delivered before is handled by now.
    uint64_t free = 0;
    ASSERT_TRUE(WaitFor([&] {
        const uint64_t was = FreeBytes();
        Sleep(300);
        free = FreeBytes();
        return free == was;
    }));
    const int minutes = DiskMinutes(Caption());
    EXPECT_EQ(minutes, static_cast<int>(free / 32000 / 60)) << Caption() << ", " << free;
    EXPECT_GE(minutes, 30);
    EXPECT_LT(minutes, 35);

    ASSERT_TRUE(DeleteFileA(BALLAST));
    ResumeThreads();
    ASSERT_TRUE(WaitFor([&] { return DiskMinutes(Caption()) == -1; })) << Caption();
    EXPECT_GT(FreeBytes(), uint64_t{32000} * 60 * 60);
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    ExpectTrueArchive(path, 8000);
    DeleteFileA(path.c_str());
    EXPECT_EQ(CloseAndWait(), 0u);
}

// With no room for one block, Start says so at once and creates nothing.
TEST_F(DiskRecorder, NoRoomForOneBlockIsSaidAtStart) {
    const std::string path = "H:\\no-room.wav";
    DeleteFileA(path.c_str());
    ASSERT_NO_FATAL_FAILURE(LeaveFree(BLOCK - 4096));
    SetUpRecording(path, 0);
    Press(ID_START);
    const std::string message = TakeMessage();
    EXPECT_NE(message.find("not room for one block"), std::string::npos) << message;
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_TRUE(Idle());
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA("H:\\no-room.labels.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(CloseAndWait(), 0u);
}

// A 4 GB archive whose next file cannot even take its header, the disk
// being full too, and this PC's disk the same one: the recording waits, as
// for any full disk, and once Close gives up, the timeline's stop stands
// where the full file's audio ends.
TEST_F(DiskRecorder, FullArchiveWithNoRoomForItsNextFileStopsWhereItEnds) {
    ASSERT_NO_FATAL_FAILURE(RelaunchWithLocalData("H:"));
    const std::string path = "H:\\seam.wav";
    const std::string labels = "H:\\seam.labels.txt";
    DeleteFileA(labels.c_str());
    const uint32_t length = 4294836220u; // room for one block; the file is sparse
    MakeSparseArchive(path, 44100, length);
    // Pages for the timeline's first line and for the one block (33, as it
    // does not start on a page), and none for the next file's header.
    ASSERT_NO_FATAL_FAILURE(LeaveFree(34 * 4096));
    SetUpRecording(path, 0);
    Press(ID_START);
    ASSERT_TRUE(WaitFor([&] { return Caption().find("disk full for ") != std::string::npos; }))
        << Caption();
    Press(IDCANCEL);
    EXPECT_EQ(TakeMessage(IDYES), "Harkwell is recording. Stop the recording and close?");
    const std::string question = TakeMessage(IDNO);
    EXPECT_EQ(question.rfind("The archive's disk is full", 0), 0u) << question;
    const std::string report = TakeMessage();
    EXPECT_NE(report.find("is not in it"), std::string::npos) << report;
    ASSERT_EQ(WaitForSingleObject(process_, PATIENCE_MS), WAIT_OBJECT_0);

    EXPECT_EQ(FileLength(path), uint64_t{length} + BLOCK);
    EXPECT_EQ(HeaderOf(path).dataSize, length + BLOCK - 44);
    const uint64_t end = FramesToMicroseconds((length + BLOCK - 44) / FRAME_BYTES, 44100);
    char stop[64];
    snprintf(stop, sizeof stop, "%llu.%06llu\t", static_cast<unsigned long long>(end / 1000000),
             static_cast<unsigned long long>(end % 1000000));
    const std::vector<unsigned char> text = ReadAll(labels);
    const std::string timeline(text.begin(), text.end());
    const size_t last = timeline.rfind('\n', timeline.size() - 2);
    const std::string lastLine = timeline.substr(last == std::string::npos ? 0 : last + 1);
    EXPECT_EQ(lastLine.rfind(stop, 0), 0u) << timeline;
    EXPECT_NE(lastLine.find("Recording stopped"), std::string::npos) << timeline;
    // A next file that took its header, and then no audio, holds none.
    const std::string next = "H:\\seam-2.wav";
    if (GetFileAttributesA(next.c_str()) != INVALID_FILE_ATTRIBUTES) {
        EXPECT_EQ(ExpectTrueArchive(next, 44100), 0u);
        DeleteFileA(next.c_str());
    }
    DeleteFileA(path.c_str());
    DeleteFileA(labels.c_str());
    RemoveDirectoryA("H:\\Harkwell");
}

} // namespace
