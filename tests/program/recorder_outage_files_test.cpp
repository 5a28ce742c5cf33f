// The recorder never writes a file that is not the archive as it left it,
// and never cuts away audio that the archive held, when the archive's disk
// goes away or fills up.
#include "recorder_outage_fixture.h"

#include <algorithm>

namespace {

// The next file's audio goes on with the tone of the recording's first file,
// `first` as the recorder left it: from a block of it, the end of what it
// had confirmed, with no frame lost after it. Returns that block's frame.
uint32_t ExpectToneGoesOn(const std::vector<unsigned char>& first,
                          const std::vector<unsigned char>& next) {
    const uint32_t firstFrames = static_cast<uint32_t>((first.size() - 44) / FRAME_BYTES);
    const uint32_t nextFrames = static_cast<uint32_t>((next.size() - 44) / FRAME_BYTES);
    const uint32_t start = ToneStart(&first[44]);
    EXPECT_LT(start, 100u) << "the first file does not start with the tone";
    const std::vector<unsigned char> tone = ConditionedTone(start, firstFrames + nextFrames);
    for (uint32_t at = 0; at <= firstFrames; at += FRAMES_PER_BLOCK) {
        if (std::equal(next.begin() + 44, next.end(), tone.begin() + at * FRAME_BYTES)) {
            return at;
        }
    }
    ADD_FAILURE() << "the next file does not go on with the tone from a block of the first";
    return 0;
}

// While the disk is out of reach, the archive is put back as another file:
// its copy as the recorder left it, the same length and header, its audio
// changed. The recorder never writes that file; it goes on in the next file
// of the sequence with the audio its first file had not confirmed, and no
// frame is lost.
TEST_F(ArchiveOutage, ArchivePutBackAsAnotherFileIsNeverWritten) {
    const std::string path = FreshArchive("outage-replaced.wav");
    const std::string next = FreshArchive("outage-replaced-2.wav");
    const std::string copy = TestPath("outage-replaced.copy");
    DWORD started = 0;
    ASSERT_NO_FATAL_FAILURE(StartRecording(path, started));
    BeginOutage(LOST);
    ASSERT_NO_FATAL_FAILURE(AwaitOutage(LOST));
    // Readable once the recorder has closed its dead handle.
    std::vector<unsigned char> left;
    ASSERT_TRUE(WaitFor([&] { return !(left = ReadAll(path)).empty(); }));
    ASSERT_GE(left.size(), 44 + BLOCK);
    std::vector<unsigned char> other = left;
    for (size_t at = 44; at < other.size(); at++) {
        other[at] ^= 0x55;
    }
    // Made beside it first, so that it is another file whatever the file
    // system's numbering.
    WriteAll(copy, other);
    ASSERT_TRUE(MoveFileExW(Wide(copy).c_str(), Wide(path).c_str(), MOVEFILE_REPLACE_EXISTING))
        << GetLastError();
    const Watched seen = Watch(OUTAGE_MS, path, StartsWith(LOST.caption));
    EndOutage();
    ExpectCarriedOn(seen, LOST.name);
    ASSERT_NO_FATAL_FAILURE(RecordOn(next));
    const DWORD stopped = GetTickCount();
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    EXPECT_EQ(Caption(), "Harkwell");
    EXPECT_TRUE(ReadAll(path) == other) << "the file put back was written";
    ExpectUnbrokenToneAt(left, 44);
    const uint32_t frames = ExpectTrueArchive(next, RATE);
    const uint32_t from = ExpectToneGoesOn(left, ReadAll(next));
    printf("the next file goes on from frame %u of %u in the first\n", from,
           static_cast<uint32_t>((left.size() - 44) / FRAME_BYTES));
    EXPECT_GT((from + frames) / static_cast<double>(RATE), (stopped - started) / 1000.0 - 0.05);
    ExpectReadBack(next, RATE, frames);
    EXPECT_EQ(CloseAndWait(), 0u);
}

// An archive a streaming tool left, whose header claims 0xFFFFFFFF bytes of
// audio, holding 10 blocks, recorded on: its disk fills up once the timeline
// has its start, before the recorder has claimed anything in the archive.
// The file is never shorter than it was, and ends holding its old audio and
// then the new, all claimed by its header.
TEST_F(ArchiveOutage, FullDiskKeepsWhatAStreamedArchiveHeld) {
    const std::string path = FreshArchive("outage-streamed.wav");
    WavHeader header;
    InitWavHeader(header, 44100);
    header.riffSize = header.dataSize = 0xFFFFFFFF;
    std::vector<unsigned char> old(44 + 10 * BLOCK);
    memcpy(old.data(), &header, sizeof header);
    for (size_t at = 44; at < old.size(); at += FRAME_BYTES) {
        const auto n = static_cast<int16_t>(at / FRAME_BYTES % 1000);
        const StereoFrame frame = {n, static_cast<int16_t>(-n)};
        memcpy(&old[at], &frame, sizeof frame);
    }
    WriteAll(path, old);
    const std::string labels = LabelsOf(path);
    SetUpRecording(path, 0);
    Press(ID_START);
    // The timeline's start is written before the buttons are swapped.
    ASSERT_TRUE(
        WaitFor([&] { return (FileLength(labels) > 0 && Recording()) || Find("H A R K"); }));
    BeginOutage(FULL);
    const DWORD started = GetTickCount();
    ASSERT_TRUE(Recording()) << "instead: " << TakeMessage();
    // The first block comes most of a second after the start.
    printf("%llu bytes of audio were written before the disk filled up\n",
           static_cast<unsigned long long>(FileLength(path) - old.size()));
    TimelineOutage outage;
    const Watched seen = LastOut(FULL, path, outage);
    printf("the archive was %llu bytes at its shortest during the outage, %zu before\n",
           static_cast<unsigned long long>(seen.shortest), old.size());
    EXPECT_GE(seen.shortest, old.size());
    ASSERT_TRUE(WaitFor([&] { return Caption() == "Harkwell" || !Recording(); }));
    ASSERT_EQ(Caption(), "Harkwell");
    ASSERT_NO_FATAL_FAILURE(RecordOn(path));
    const DWORD stopped = GetTickCount();
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    const uint32_t frames = ExpectTrueArchive(path, RATE);
    const std::vector<unsigned char> file = ReadAll(path);
    ASSERT_GE(file.size(), old.size());
    EXPECT_TRUE(std::equal(old.begin() + 44, old.end(), file.begin() + 44))
        << "the old audio is not kept as it was";
    ExpectUnbrokenToneAt(file, old.size());
    EXPECT_GT((frames - 10 * FRAMES_PER_BLOCK) / static_cast<double>(RATE),
              (stopped - started) / 1000.0 - 0.05);
    ExpectReadBack(path, RATE, frames);
    ExpectTimeline(path, {outage});
    EXPECT_EQ(CloseAndWait(), 0u);
}

} // namespace
