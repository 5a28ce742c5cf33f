// The label file over the disk in memory: an existing one taken by its
// start and its tail, what a crash cut off dropped, anything else left
// untouched; a line that cannot be written taken back.
#include "archive/label_file.h"

#include "memory_disk.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string START = "0.000000\t0.000000\tRecording started 2026-12-14T01:00:00+01:00, "
                          "8000 Hz, Line In\n";
const std::string GAP = "1.000000\t1.000000\tGap: 0.500 s lost from 2026-12-14T01:00:01+01:00\n";
const std::string STOP = "1.500000\t1.500000\tRecording stopped 2026-12-14T01:00:02+01:00\n";
// Two seconds of audio at 8000 Hz, its header included.
constexpr uint32_t TWO_SECONDS = 44 + 2 * 8000 * 4;

std::vector<unsigned char> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(LabelFile, ExistingFilesTakenByTheirTail) {
    struct {
        const char* name;
        std::string held; // nothing: no file
        uint32_t archiveLength;
        std::string calls;
        TimelineStatus state;
        uint64_t lastAt; // where its last line stands; UINT64_MAX: no line
        bool ended;
        std::string after;
    } cases[] = {
        {"none yet", "", TWO_SECONDS, "open a.labels.txt", TIMELINE_KEPT, UINT64_MAX, false, ""},
        {"a recording that never stopped", START + GAP, TWO_SECONDS, "open a.labels.txt",
         TIMELINE_KEPT, 1000000, false, START + GAP},
        {"one that stopped", START + STOP, TWO_SECONDS, "open a.labels.txt", TIMELINE_KEPT, 1500000,
         true, START + STOP},
        {"a line a crash cut off", START + GAP + "1.7500", TWO_SECONDS,
         "open a.labels.txt, cut " + std::to_string(START.size() + GAP.size()), TIMELINE_KEPT,
         1000000, false, START + GAP},
        {"nothing but the zeros of a first write", std::string(40, '\0'), TWO_SECONDS,
         "open a.labels.txt, cut 0", TIMELINE_KEPT, UINT64_MAX, false, ""},
        {"not a label file", "hello\n", TWO_SECONDS, "open a.labels.txt", TIMELINE_FOREIGN,
         UINT64_MAX, false, "hello\n"},
        {"the labels of a longer archive", START + GAP, 44 + 4000, "open a.labels.txt",
         TIMELINE_FOREIGN, UINT64_MAX, false, START + GAP},
    };
    for (const auto& c : cases) {
        ResetMemoryDisk();
        if (!c.held.empty()) {
            PutOtherFile("a.labels.txt", Bytes(c.held));
        }
        LabelFile labels = {};
        LabelsFound found;
        EXPECT_EQ(OpenLabels(labels, "a.wav", c.archiveLength, 8000, found), c.state) << c.name;
        EXPECT_EQ(TakeCalls(), c.calls) << c.name;
        EXPECT_EQ(found.lines ? found.lastAt : UINT64_MAX, c.lastAt) << c.name;
        EXPECT_EQ(found.ended, c.ended) << c.name;
        const MemoryFile* file = FileAt("a.labels.txt");
        ASSERT_NE(file, nullptr) << c.name;
        EXPECT_EQ(std::string(file->written.begin(), file->written.end()), c.after) << c.name;
        EXPECT_EQ(labels.file != NO_FILE, c.state == TIMELINE_KEPT) << c.name;
        CloseLabels(labels);
    }
}

// Each line is written and flushed whole; one that cannot be is taken back,
// and the next goes where it would have.
TEST(LabelFile, LineThatCannotBeWrittenIsTakenBack) {
    ResetMemoryDisk();
    LabelFile labels = {};
    LabelsFound found;
    ASSERT_EQ(OpenLabels(labels, "a.wav", TWO_SECONDS, 8000, found), TIMELINE_KEPT);
    ASSERT_TRUE(AppendLabel(labels, START.c_str()));
    FailNextCall(CALL_WRITE, FILE_FULL, 112, true);
    TakeCalls();
    EXPECT_FALSE(AppendLabel(labels, GAP.c_str()));
    const std::string at = std::to_string(START.size());
    EXPECT_EQ(TakeCalls(), "write " + at + "+" + std::to_string(GAP.size()) + " fails, cut " + at);
    ASSERT_TRUE(AppendLabel(labels, STOP.c_str()));
    const MemoryFile* file = FileAt("a.labels.txt");
    EXPECT_EQ(std::string(file->confirmed.begin(), file->confirmed.end()), START + STOP);
    CloseLabels(labels);
}

} // namespace
