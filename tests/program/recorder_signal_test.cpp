// The recorder window end to end on a capture device that delivers a known
// signal: a constant per channel, which the test run's ALSA set-up reads from
// wine/signal.raw beside this program each time a recording opens the device.
// However the driver chunks a constant, it stays the same constant, so the
// test knows every captured sample and so every sample the archive must hold.
#include "recorder_driver.h"

#include "signal/signal.h"

#include <cstring>

namespace {

constexpr StereoFrame QUIET = {-32768, 20000};
// After QUIET has settled the trackers, every sample of this overshoots at
// first and is limited.
constexpr StereoFrame LOUD = {32767, -32768};

StereoBlock gBlock;

void FillBlock(StereoFrame frame) {
    for (StereoFrame& each : gBlock.frames) {
        each = frame;
    }
}

// Far more than a recording takes, even when the driver skips ahead.
void PlaySignal(StereoFrame frame) {
    FillBlock(frame);
    const unsigned char* data = reinterpret_cast<const unsigned char*>(&gBlock);
    std::vector<unsigned char> signal;
    for (int n = 0; n < 64; n++) {
        signal.insert(signal.end(), data, data + sizeof gBlock);
    }
    WriteAll(ProgramFolder() + "wine\\signal.raw", signal);
}

class SignalRecorder : public Recorder {
  protected:
    void SetUp() override {
        PlaySignal(QUIET); // the device must be there when the window lists it
        Recorder::SetUp();
    }
};

// What the recorder must have done with frames of a signal, stored a block at
// a time and the rest at the end: the conditioned bytes, with the trackers
// and clip maxima carried along.
struct Model {
    DcTracker left = 0;
    DcTracker right = 0;
    ClipMaxima maxima = {};
    StereoStats last = {};
    std::vector<unsigned char> audio;

    void Condition(StereoFrame frame, uint32_t frames) {
        while (frames > 0) {
            const uint32_t count = frames < FRAMES_PER_BLOCK ? frames : FRAMES_PER_BLOCK;
            FillBlock(frame);
            last = ConditionFrames(gBlock, count, left, right);
            FormatClipMaximum(maxima.left, last.left);
            FormatClipMaximum(maxima.right, last.right);
            const unsigned char* data = reinterpret_cast<const unsigned char*>(&gBlock);
            audio.insert(audio.end(), data, data + count * FRAME_BYTES);
            frames -= count;
        }
    }
};

// Three recordings to one file, the last of a louder signal: the archive holds
// exactly the conditioned signal, each recording continuing the trackers and
// clip maxima of the one before, and the read-outs show the figures of the
// last block handled.
TEST_F(SignalRecorder, ArchiveAndReadOutsHoldTheConditionedSignal) {
    const std::string path = TestPath("signal.wav");
    Model model;
    uint32_t frames = 0;
    std::vector<unsigned char> file;
    SetUpRecording(path, 0);
    auto record = [&](StereoFrame frame, uint32_t atLeast) {
        PlaySignal(frame);
        ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, atLeast));
        ASSERT_NO_FATAL_FAILURE(StopRecording());
        const uint32_t now = ExpectTrueArchive(path, 44100);
        model.Condition(frame, now - frames);
        file = ReadAll(path);
        EXPECT_EQ(file.size(), 44 + model.audio.size());
        EXPECT_TRUE(std::equal(model.audio.begin(), model.audio.end(), file.begin() + 44));
        EXPECT_EQ(Text(ID_LEFT_LEVEL), "");
        EXPECT_EQ(Text(ID_RIGHT_LEVEL), FormatLevel(model.last.right));
        EXPECT_EQ(Text(ID_LEFT_CLIPS), std::to_string(model.maxima.left) + " clipped");
        EXPECT_EQ(Text(ID_RIGHT_CLIPS), std::to_string(model.maxima.right) + " clipped");
        EXPECT_EQ(Text(ID_ELAPSED), FormatElapsed(LastWriteAt(frames, now), 44100));
        frames = now;
    };

    ASSERT_NO_FATAL_FAILURE(record(QUIET, 3));
    EXPECT_EQ(Text(ID_RIGHT_LEVEL), "-90.3 dB"); // settled one above the constant
    EXPECT_EQ(Text(ID_LEFT_CLIPS), "0 clipped");
    const uint32_t first = frames;

    ASSERT_NO_FATAL_FAILURE(record(QUIET, 2));
    // Trackers at rest from the first recording: no new settling at its start.
    StereoFrame resumed;
    memcpy(&resumed, &file[44 + first * FRAME_BYTES], sizeof resumed);
    EXPECT_EQ(resumed.left, 0);
    EXPECT_EQ(resumed.right, 1);

    ASSERT_NO_FATAL_FAILURE(record(LOUD, 2));
    EXPECT_GT(model.maxima.left, 0);
    EXPECT_GT(model.maxima.right, 0);
    ExpectReadBack(path, 44100, frames);
    EXPECT_EQ(CloseAndWait(), 0u);
}

// A recording across the 4 GB seam: the full archive (sparse, with room for
// one block) ends at its last whole block with a true header, a foreign file
// next in the sequence is passed over untouched, and the file after it takes
// the rest; the field names it. The program is fresh, so the trackers settle
// over the first two blocks, which differ from each other and from every
// later one: together the two files hold exactly the conditioned signal, with
// nothing lost or repeated at the seam. The full archive had no timeline, and
// gets one from this recording on: its last label tells where the recording
// goes on, and the next file's first where it came from.
TEST_F(SignalRecorder, RecordingGoesOnAcrossTheFourGigabyteSeam) {
    const std::string path = TestPath("seam.wav");
    const std::string foreign = TestPath("seam-2.wav");
    const std::string next = TestPath("seam-3.wav");
    const uint32_t length = 4294836220u; // room for one block
    MakeSparseArchive(path, 44100, length);
    const std::string notes = "not an archive\r\n";
    WriteAll(foreign, {notes.begin(), notes.end()});

    SetUpRecording(path, 0);
    Press(ID_START);
    ASSERT_TRUE(WaitFor([&] { return Recording(); }));
    ASSERT_TRUE(WaitFor([&] { return FileLength(next) >= 44 + 2 * BLOCK; }));
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    EXPECT_EQ(Text(ID_FILE_NAME), next);
    EXPECT_EQ(ReadAll(foreign), std::vector<unsigned char>(notes.begin(), notes.end()));
    ASSERT_EQ(FileLength(path), uint64_t{length} + BLOCK);
    EXPECT_EQ(HeaderOf(path).dataSize, length + BLOCK - 44);
    EXPECT_EQ(HeaderOf(path).riffSize, length + BLOCK - 8);
    const uint32_t after = ExpectTrueArchive(next, 44100);
    ExpectReadBack(next, 44100, after);

    // The block at the end of the full file, then the next file's audio.
    std::vector<unsigned char> stored(BLOCK);
    FILE* full = fopen(path.c_str(), "rb");
    ASSERT_NE(full, nullptr);
    _fseeki64(full, length, SEEK_SET);
    EXPECT_EQ(fread(stored.data(), 1, BLOCK, full), BLOCK);
    fclose(full);
    const std::vector<unsigned char> rest = ReadAll(next);
    stored.insert(stored.end(), rest.begin() + 44, rest.end());

    Model model;
    model.Condition(QUIET, FRAMES_PER_BLOCK + after);
    ASSERT_EQ(stored.size(), model.audio.size());
    EXPECT_TRUE(stored == model.audio);

    const std::vector<Label> ending = ReadLabels(path);
    ASSERT_EQ(ending.size(), 2u);
    EXPECT_EQ(ending[0].text.rfind("Recording started ", 0), 0u) << ending[0].text;
    EXPECT_EQ(LabelFrame(ending[0], 44100), (length - 44) / 4);
    EXPECT_EQ(ending[1].text.rfind("Recording goes on in seam-3.wav ", 0), 0u) << ending[1].text;
    EXPECT_EQ(LabelFrame(ending[1], 44100), (length + BLOCK - 44) / 4);
    const std::vector<Label> going = ReadLabels(next);
    ASSERT_EQ(going.size(), 2u);
    EXPECT_EQ(going[0].text.rfind("Recording continued from seam.wav ", 0), 0u) << going[0].text;
    EXPECT_NE(going[0].text.find(", 44100 Hz, "), std::string::npos) << going[0].text;
    EXPECT_EQ(LabelFrame(going[0], 44100), 0u);
    EXPECT_EQ(going[1].text.rfind("Recording stopped ", 0), 0u) << going[1].text;
    EXPECT_EQ(LabelFrame(going[1], 44100), after);
    EXPECT_EQ(ReadLabels(foreign).size(), 0u);
    DeleteFileA(path.c_str());
    EXPECT_EQ(CloseAndWait(), 0u);
}

} // namespace
