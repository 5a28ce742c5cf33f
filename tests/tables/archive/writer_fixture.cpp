/*
 * Builds the shared scaffolding for the writer tests over the disk in memory. Begin resets the
 * disk, the clock and the one static Writer, and optionally puts a LONG-byte a.wav in place. It
 * then opens a.wav, starts its timeline and readies the writer. Queue numbers each block it adds,
 * Work runs the writer until it waits and then moves gNow, and Text, Labels and Blocks read back
 * what the files hold.
 */
#include "writer_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

// Begin sets the clock to 1000, and Work moves it on.
uint32_t gNow;

namespace {

// Blocks queued since Begin.
uint32_t gQueued;

} // namespace

// The writer's record: too large for the stack.
Writer& TestWriter() {
    // One Writer lasts across all tests, so Begin and the relaunch helpers must clear its parts.
    static Writer writer;
    return writer;
}

std::string Text(const std::string& path) {
    const MemoryFile* file = FileAt(path);
    return file == nullptr ? "" : std::string(file->written.begin(), file->written.end());
}

std::string Labels(const std::string& path) {
    const std::string text = Text(path);
    std::string labels;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        // The label text follows the second tab, after the start and end fields.
        const size_t tab = line.find('\t', line.find('\t') + 1);
        // The start in whole seconds, then the text without its time stamp.
        const std::string start = line.substr(0, line.find('.'));
        std::string words = line.substr(tab + 1);
        const size_t when = words.find(" 2026-");
        // The stamp and what follows it are dropped, so expected texts need not depend on the
        // clock.
        words = when == std::string::npos ? words : words.substr(0, when);
        labels += start + " " + words + "\n";
        at = end + 1;
    }
    return labels;
}

std::string Blocks(const std::string& path) {
    const MemoryFile* file = FileAt(path);
    std::string blocks;
    if (file == nullptr) {
        return "none";
    }
    // The first sample of each confirmed block holds its queue number, since Queue fills every
    // sample with it.
    for (size_t at = WAV_HEADER_SIZE; at < file->confirmed.size(); at += sizeof(StereoBlock)) {
        int16_t number = 0;
        memcpy(&number, &file->confirmed[at], sizeof number);
        blocks.append(blocks.empty() ? "" : " ").append(std::to_string(number));
    }
    return blocks;
}

void Begin(bool atSeam) {
    ResetMemoryDisk();
    gNow = 1000;
    Writer& writer = TestWriter();
    writer.archive = {};
    writer.timeline = {};
    writer.spill = {};
    writer.idle = {};
    writer.spillPartLimit = 0;
    gQueued = 0;
    // A header already claiming LONG bytes puts the recording at the 4 GB seam, so its next block
    // must go to the next file.
    if (atSeam) {
        WavHeader header;
        InitWavHeader(header, RATE);
        StampWavHeader(header, RATE, LONG);
        PutLongArchive("a.wav", &header, LONG);
    }
    uint32_t foundRate = 0;
    ASSERT_EQ(OpenArchive(writer.archive, "a.wav", RATE, foundRate), ARCHIVE_OK);
    StartTimeline(writer.timeline, writer.archive, RATE, "Line In");
    ReadyWriter(writer, RATE);
    // Takes the disk calls Begin made, so later checks see only their own.
    TakeCalls();
}

void Queue(uint32_t blocks) {
    static StereoBlock block;
    for (uint32_t n = 0; n < blocks; n++) {
        gQueued++;
        // The number wraps past 32767 blocks, which no test comes near.
        const int16_t number = static_cast<int16_t>(gQueued);
        std::fill(std::begin(block.frames), std::end(block.frames), StereoFrame{number, number});
        ASSERT_TRUE(QueueAudio(TestWriter(), block, FRAMES_PER_BLOCK));
    }
}

void Label(LabelKind kind) {
    // Given 1500, the label reads "1.500 s" in the timeline.
    QueueLabelHere(TestWriter(), kind, 1500, gNow, nullptr, 0);
}

void Work(uint32_t ms) {
    while (WorkOnce(TestWriter())) {
    }
    EXPECT_EQ(ClaimsBeyondConfirmed(), "");
    gNow += ms;
}

std::string SpillOf(uint32_t part) {
    const ArchiveFile& archive = TestWriter().archive;
    char path[PATH_SIZE];
    // Part 1 is SpillPath's name. Part n swaps its last four characters for "-n.wav", so x.wav
    // becomes x-3.wav.
    EXPECT_TRUE(SpillPath(LOCAL_FOLDER, archive.path, archive.identity, path, sizeof path));
    const std::string first = path;
    return part == 1 ? first
                     : first.substr(0, first.size() - 4)
                           .append("-")
                           .append(std::to_string(part))
                           .append(".wav");
}

SpillFound StartAgain(const char* path) {
    Writer& writer = TestWriter();
    uint32_t foundRate = 0;
    const ArchiveResult opened = OpenArchive(writer.archive, path, RATE, foundRate);
    // A full archive may open as the next file of its sequence; both results are accepted.
    EXPECT_TRUE(opened == ARCHIVE_OK || opened == ARCHIVE_NEXT_FILE) << opened;
    const SpillFound found = StartArchiveTimeline(writer, RATE, "Line In");
    ReadyWriter(writer, RATE);
    return found;
}

WriterNews News() {
    WriterNews news;
    ReadWriter(TestWriter(), news);
    return news;
}

std::string LabelsBeside(const std::string& wav) {
    // For example, "a.wav" gives the labels of "a.labels.txt".
    return Labels(wav.substr(0, wav.size() - 4) + ".labels.txt");
}

std::string AudioLabels(const std::string& labels) {
    const size_t end = labels.find('\n');
    // Drops the spill's first line, the one naming its archive; with no newline the result is
    // empty.
    return end == std::string::npos ? std::string() : labels.substr(end + 1);
}
