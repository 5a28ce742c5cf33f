// What a crash leaves of an archive and its timeline, on the real Windows
// file interfaces (under Wine): a new archive's zeros start anew, and a
// recording that ended without its Stop is marked, with the audio no header
// claimed kept and told.
#include "archive_fixture.h"

#include "archive/timeline.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

namespace {

// A file as a crash left it: a header claiming `claimedBlocks`, then
// `heldBlocks` numbered blocks and `tail` bytes more.
std::vector<unsigned char> CrashedArchive(uint32_t claimedBlocks, int16_t heldBlocks,
                                          size_t tail = 0) {
    WavHeader header;
    InitWavHeader(header, 44100);
    StampWavHeader(header, 44100, 44 + claimedBlocks * BLOCK);
    std::vector<unsigned char> bytes(44);
    memcpy(bytes.data(), &header, 44);
    for (int16_t n = 1; n <= heldBlocks; n++) {
        const auto* block = reinterpret_cast<const unsigned char*>(&NumberedBlock(n));
        bytes.insert(bytes.end(), block, block + BLOCK);
    }
    bytes.insert(bytes.end(), tail, 9);
    return bytes;
}

// A power cut can leave a new archive as zeros where its header and first
// block were to be: it starts anew, as a new archive. A file that holds
// anything else is still not ours, and is left as it is.
TEST_F(ArchiveTest, ZerosOfANewArchiveStartAnew) {
    std::vector<unsigned char> notQuite(44 + BLOCK, 0);
    notQuite[300] = 1;
    struct {
        const char* name;
        std::vector<unsigned char> content;
        ArchiveResult status;
    } cases[] = {
        {"zeros-header.wav", std::vector<unsigned char>(44, 0), ARCHIVE_OK},
        {"zeros-block.wav", std::vector<unsigned char>(44 + BLOCK, 0), ARCHIVE_OK},
        {"zeros-short.wav", std::vector<unsigned char>(20, 0), ARCHIVE_OK},
        {"zeros-not-quite.wav", notQuite, ARCHIVE_NOT_WAV},
    };
    for (const auto& c : cases) {
        const std::string path = TestPath(c.name);
        WriteAll(path, c.content);
        uint32_t foundRate = 0;
        ASSERT_EQ(OpenArchive(TestArchive(), path.c_str(), 22050, foundRate), c.status) << c.name;
        EXPECT_EQ(Append(NumberedBlock(1), FRAMES_PER_BLOCK), ARCHIVE_OK) << c.name;
        EXPECT_EQ(FinaliseArchive(TestArchive()), ARCHIVE_OK) << c.name;
        if (c.status == ARCHIVE_OK) {
            ExpectArchive(path, 22050, 1);
        } else {
            EXPECT_EQ(ReadAll(path), c.content) << c.name;
        }
    }
}

// The archive a crash left, opened again with its timeline. A recording
// with no stop label is marked where its confirmed audio ends, the header's
// claim or its last label, if later, with when the archive was last written;
// audio past the claim, a streamed file's included, is kept and marked
// where it begins, with its length; the new recording starts after it.
TEST_F(ArchiveTest, RecordingACrashEndedIsMarked) {
    const std::string started = "0.000000\t0.000000\tRecording started earlier\n";
    const std::string stopped = "1.486077\t1.486077\tRecording stopped earlier\n";
    const std::string gap = "2.040816\t2.040816\tGap: 0.100 s lost from earlier\n";
    const std::string noStop = "Recording ended without a Stop (the program or the computer "
                               "stopped), last heard of ";
    const std::string unconfirmed = "Audio written but not confirmed: ";
    std::vector<unsigned char> streamed = CrashedArchive(0, 3);
    reinterpret_cast<WavHeader*>(streamed.data())->dataSize = 0xFFFFFFFF;
    struct {
        const char* name;
        std::vector<unsigned char> archive;
        std::string labels;
        std::vector<std::pair<uint32_t, std::string>> marks; // frame, text begun
    } cases[] = {
        {"crash-unclaimed",
         CrashedArchive(2, 3, 3),
         started,
         {{65536, noStop}, {65536, unconfirmed + "0.743 s from here"}}},
        {"crash-label-past-claim",
         CrashedArchive(2, 3),
         started + gap,
         {{90000, noStop}, {65536, unconfirmed + "0.743 s from here"}}},
        {"crash-stopped-unclaimed",
         CrashedArchive(2, 3),
         started + stopped,
         {{65536, unconfirmed + "0.743 s from here"}}},
        {"crash-none", CrashedArchive(3, 3), started + stopped, {}},
        {"crash-streamed-no-labels", CrashedArchive(0, 3), "", {{0, unconfirmed + "2.229 s"}}},
        // Claiming more than it holds, it claims what it holds.
        {"crash-streamed-open", streamed, "", {}},
    };
    // The moment the crashed recording was last heard of: 2026-03-09T07:05:03Z.
    const SYSTEMTIME lastHeard = {2026, 3, 1, 9, 7, 5, 3, 0};
    FILETIME written;
    SystemTimeToFileTime(&lastHeard, &written);
    const int64_t writtenSeconds = static_cast<int64_t>(
        (uint64_t{written.dwHighDateTime} << 32 | written.dwLowDateTime) / 10000000);
    for (const auto& c : cases) {
        const std::string path = TestPath(std::string(c.name) + ".wav");
        char labels[512];
        ASSERT_TRUE(LabelFileName(path.c_str(), labels, sizeof labels));
        DeleteFileA(labels);
        if (!c.labels.empty()) {
            WriteAll(labels, {c.labels.begin(), c.labels.end()});
        }
        WriteAll(path, c.archive);
        HANDLE file =
            CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        SetFileTime(file, nullptr, nullptr, &written);
        CloseHandle(file);

        uint32_t foundRate = 0;
        ASSERT_EQ(OpenArchive(TestArchive(), path.c_str(), 44100, foundRate), ARCHIVE_OK) << c.name;
        EXPECT_EQ(ArchivePosition(TestArchive()), 44 + 3 * BLOCK) << c.name;
        StartTimeline(TestTimeline(), TestArchive(), 44100, "Line In");
        EXPECT_EQ(Append(NumberedBlock(4), FRAMES_PER_BLOCK), ARCHIVE_OK);
        const uint32_t length = ArchivePosition(TestArchive());
        ASSERT_EQ(FinaliseArchive(TestArchive()), ARCHIVE_OK);
        EndTimeline(TestTimeline(), length, 0);
        // Nothing the file held is lost, and the final header claims it all.
        ExpectArchive(path, 44100, 4);

        std::vector<Label> lines = ReadLabels(path);
        const size_t kept = static_cast<size_t>(std::count(c.labels.begin(), c.labels.end(), '\n'));
        ASSERT_EQ(lines.size(), kept + c.marks.size() + 2) << c.name;
        for (size_t n = 0; n < c.marks.size(); n++) {
            const Label& mark = lines[kept + n];
            EXPECT_EQ(LabelFrame(mark, 44100), c.marks[n].first) << c.name << ": " << mark.text;
            EXPECT_EQ(mark.text.rfind(c.marks[n].second, 0), 0u) << c.name << ": " << mark.text;
            if (c.marks[n].second == noStop) {
                EXPECT_EQ(LabelUtcSeconds(mark), writtenSeconds) << mark.text;
            }
        }
        const Label& start = lines[kept + c.marks.size()];
        EXPECT_EQ(LabelFrame(start, 44100), 98304u) << c.name;
        EXPECT_EQ(start.text.rfind("Recording started ", 0), 0u) << c.name;
    }
}

} // namespace
