// What a spill left on this PC's disk is taken for at the next Start: its
// first line read with every number range-checked, joined only where the
// archive holds nothing but its own audio past where it began, its labels
// placed within its audio or not at all.
#include "writer_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// The archive's audio as another recording, or a join cut short, left it:
// a block of `number`s written and claimed after what it holds.
void RecordFurther(int16_t number) {
    static StereoBlock block;
    std::fill(std::begin(block.frames), std::end(block.frames), StereoFrame{number, number});
    ArchiveFile other = {};
    uint32_t foundRate = 0;
    ASSERT_EQ(OpenArchive(other, "a.wav", RATE, foundRate), ARCHIVE_OK);
    ASSERT_EQ(WriteFrames(other, block, FRAMES_PER_BLOCK), ARCHIVE_OK);
    ASSERT_EQ(ClaimWritten(other), ARCHIVE_OK);
    ASSERT_EQ(FinaliseArchive(other), ARCHIVE_OK);
}

std::string SpillLabelsPath() {
    const std::string wav = SpillOf();
    return wav.substr(0, wav.size() - 4) + ".labels.txt";
}

// The spill's label file, with `from` replaced by `to` in it.
void EditSpillLabels(const std::string& from, const std::string& to) {
    const std::string path = SpillLabelsPath();
    std::string text = Text(path);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, from.size(), to);
    PutOtherFile(path, std::vector<unsigned char>(text.begin(), text.end()));
}

// A recording of one block to a.wav, then `kept` more kept on this PC's
// disk through an outage, and stopped there; the disk is back.
void LeaveSpill(uint32_t kept) {
    Begin(false);
    Queue(1);
    Work();
    LoseDisk();
    Queue(kept);
    Work(2000);
    EndWriting(TestWriter());
    Work();
    ReturnDisk();
}

const std::string FROM_BYTE =
    ", from byte " + std::to_string(WAV_HEADER_SIZE + sizeof(StereoBlock));

TEST(SpillFound, JoinedOnlyOverItsOwnAudio) {
    struct {
        const char* what;
        void (*change)();
        SpillFound found;
        const char* archiveAfter; // the archive's blocks once the Start's recording ended
        const char* spillAfter;
        uint32_t recorded = 1; // blocks the Start's own recording queues
    } cases[] = {
        {"as left", [] {}, SPILL_JOINS, "1 2 3 4", "none"},
        // A join a crash cut short: what the archive confirmed past where the
        // spill began is the spill's, joined again, never twice.
        {"join cut short", [] { RecordFurther(2); }, SPILL_JOINS, "1 2 3 4", "none"},
        // Cut short after its last write: joined again to where the header
        // claimed, that audio is flushed and claimed before the spill goes.
        {"join cut short at its end",
         [] {
             RecordFurther(2);
             RecordFurther(3);
         },
         SPILL_JOINS, "1 2 3", "none", 0},
        // The archive recorded further from another PC: its audio is never
        // written over, and the spill is kept as one of another file.
        {"archive recorded further", [] { RecordFurther(7); }, SPILL_KEPT, "1 7 4", "2 3"},
        // Recorded further after a join a crash cut short: past the spill's
        // audio, the archive holds audio of its own.
        {"join cut short, then recorded further",
         [] {
             RecordFurther(2);
             RecordFurther(3);
             RecordFurther(9);
         },
         SPILL_KEPT, "1 2 3 9 4", "2 3"},
        // Out of range: never read as byte 44, which would cut the archive
        // back to its header.
        {"from byte past 32 bits", [] { EditSpillLabels(FROM_BYTE, ", from byte 4294967340"); },
         SPILL_KEPT, "1 4", "2 3"},
        {"from byte of 21 digits",
         [] { EditSpillLabels(FROM_BYTE, ", from byte 100000000000000000044"); }, SPILL_KEPT, "1 4",
         "2 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LeaveSpill(2);
        Writer& writer = TestWriter();
        const std::string spill = SpillOf();
        c.change();
        EXPECT_EQ(StartAgain(), c.found);
        Queue(c.recorded);
        Work();
        EndWriting(writer);
        Work();
        EXPECT_EQ(Blocks("a.wav"), c.archiveAfter);
        EXPECT_EQ(Blocks(spill), c.spillAfter);
    }
}

// A label of the spill whose start lies past any audio (twelve digits of
// seconds, times the rate, would pass 64 bits and come round to the first
// frame) is not joined into the archive's timeline.
TEST(SpillFound, LabelPastAnyAudioIsNotJoined) {
    LeaveSpill(1);
    Writer& writer = TestWriter();
    EditSpillLabels("the archive a.wav\n",
                    "the archive a.wav\n2305843009.213694\t2305843009.213694\tFar off\n");
    EXPECT_EQ(StartAgain(), SPILL_JOINS);
    Work();
    EndWriting(writer);
    Work();
    EXPECT_EQ(Blocks("a.wav"), "1 2");
    EXPECT_EQ(Labels("a.labels.txt").find("Far off"), std::string::npos) << Labels("a.labels.txt");
}

// A spill of another file is only read: its label file, even one whose
// last line a crash cut off, is left as it is, byte for byte.
TEST(SpillFound, SpillOfAnotherFileIsOnlyRead) {
    LeaveSpill(1);
    EditSpillLabels("file 00000007-", "file 00000009-");
    const std::string path = SpillLabelsPath();
    const std::string before = Text(path) + "0.1\t0.1\tcut sh";
    PutOtherFile(path, std::vector<unsigned char>(before.begin(), before.end()));
    EXPECT_EQ(StartAgain(), SPILL_KEPT);
    EXPECT_EQ(Text(path), before);
}

} // namespace
