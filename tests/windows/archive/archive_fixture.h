// What the archive's tests share: blocks that can be told apart in the file,
// recordings made of them, and the check that a file holds them.
#pragma once

#include "archive/timeline.h"
#include "archive/win32/archive_folder.h"

#include "tests/windows/test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// The archive and the timeline the tests write, as the writer's own are.
inline ArchiveFile& TestArchive() {
    static ArchiveFile archive;
    return archive;
}
inline Timeline& TestTimeline() {
    static Timeline timeline;
    return timeline;
}

// As the writer stores audio when it keeps up: written, then claimed.
inline ArchiveResult Append(const StereoBlock& block, uint32_t frames) {
    const ArchiveResult written = WriteFrames(TestArchive(), block, frames);
    if (written != ARCHIVE_OK && written != ARCHIVE_NEXT_FILE) {
        return written;
    }
    const ArchiveResult claimed = ClaimWritten(TestArchive());
    return claimed != ARCHIVE_OK ? claimed : written;
}

// Block n holds frames (n, -n), so each block is recognisable in the file.
inline const StereoBlock& NumberedBlock(int16_t n) {
    static StereoBlock block;
    for (StereoFrame& frame : block.frames) {
        frame = {n, static_cast<int16_t>(-n)};
    }
    return block;
}

inline void Record(const std::string& path, uint32_t rate, int16_t first, int16_t count) {
    uint32_t foundRate = 0;
    ASSERT_EQ(OpenArchive(TestArchive(), path.c_str(), rate, foundRate), ARCHIVE_OK);
    for (int16_t n = first; n < first + count; n++) {
        ASSERT_EQ(Append(NumberedBlock(n), FRAMES_PER_BLOCK), ARCHIVE_OK);
    }
}

// The header describes exactly the file, and holds blocks first, first + 1, ...
inline void ExpectArchive(const std::string& path, uint32_t rate, int16_t blocks,
                          int16_t first = 1) {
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
        FinaliseArchive(TestArchive());
    }
};
