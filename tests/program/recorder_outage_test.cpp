// The recorder carries on when the archive's disk goes away or fills up for
// a few seconds of a recording, and Stop and Close during such an outage
// keep every frame on this PC's disk until the archive is back, then join it.
#include "recorder_outage_fixture.h"

#include "archive/outage.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

namespace {

// The file left is a true archive as far as its header goes: the header
// claims no more than the file holds, whole frames, and what it claims is
// the tone, unbroken. Returns the frames claimed.
uint32_t ExpectClaimedTone(const std::string& path) {
    std::vector<unsigned char> file = ReadAll(path);
    const WavHeader header = HeaderOf(path);
    EXPECT_GE(file.size(), WAV_HEADER_SIZE);
    EXPECT_EQ(CheckWavHeader(header, RATE), ARCHIVE_OK);
    EXPECT_EQ((file.size() - WAV_HEADER_SIZE) % FRAME_BYTES, 0u);
    EXPECT_EQ(header.dataSize % FRAME_BYTES, 0u);
    EXPECT_LE(header.dataSize, file.size() - WAV_HEADER_SIZE);
    EXPECT_EQ(header.riffSize, header.dataSize + 36);
    file.resize(std::min<size_t>(file.size(), WAV_HEADER_SIZE + header.dataSize));
    ExpectUnbrokenToneAt(file, WAV_HEADER_SIZE);
    return header.dataSize / FRAME_BYTES;
}

// A lost disk, then a full one, during a recording. Each flashes the window
// once as it begins. Once the disk is back every frame the device delivered
// is in the archive, with no gap, all claimed by the header, and the
// timeline tells of each outage.
TEST_F(ArchiveOutage, OutagesLoseNoFrame) {
    const std::string path = FreshArchive("outage.wav");
    DWORD started = 0;
    ASSERT_NO_FATAL_FAILURE(StartRecording(path, started));
    size_t flashes = 0;
    std::vector<TimelineOutage> outages;
    for (const OutageKind* kind : {&LOST, &FULL}) {
        ASSERT_NO_FATAL_FAILURE(RecordOn(path));
        outages.emplace_back();
        ASSERT_NO_FATAL_FAILURE(LiveThrough(*kind, path, outages.back()));
        flashes++;
        EXPECT_EQ(Flashes(), flashes) << kind->name;
        const DWORD back = GetTickCount();
        ASSERT_TRUE(WaitFor([&] { return Caption() == "Harkwell" || !Recording(); }));
        ASSERT_EQ(Caption(), "Harkwell") << kind->name;
        printf("%s: the audio waiting was written %lu ms after the disk came back\n", kind->name,
               GetTickCount() - back);
    }
    ASSERT_NO_FATAL_FAILURE(RecordOn(path));
    const DWORD stopped = GetTickCount();
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    EXPECT_EQ(Caption(), "Harkwell");
    EXPECT_EQ(Flashes(), flashes);
    const uint32_t frames = ExpectTrueArchive(path, RATE);
    printf("%.3f s stored for %.3f s recorded\n", frames / static_cast<double>(RATE),
           (stopped - started) / 1000.0);
    EXPECT_GT(frames / static_cast<double>(RATE), (stopped - started) / 1000.0 - 0.05);
    ExpectUnbrokenTone(path, frames);
    ExpectReadBack(path, RATE, frames);
    ExpectTimeline(path, outages);
    EXPECT_EQ(CloseAndWait(), 0u);
}

// How a recording during an outage ends.
enum Ending { STOP, CLOSE, KILL };

// The timeline of a recording ended during an outage and joined, and of
// the one recorded after it if `recordedOn`. A kill between a write and its
// header leaves audio no header claimed, which is marked, and kept, as
// after any crash.
void ExpectJoinedTimeline(const std::string& path, Ending ending, bool recordedOn) {
    std::vector<Label> labels;
    std::string all;
    for (const Label& label : ReadLabels(path)) {
        all += label.text + "\n";
        if (label.text.rfind("Audio written but not confirmed", 0) != 0) {
            labels.push_back(label);
        }
    }
    const char* end = ending == KILL ? "Recording ended without a Stop" : "Recording stopped";
    std::vector<const char*> expected = {"Recording started", "Archive out of reach for ", end};
    // Killed, the outage never ended: nothing tells of it but the end.
    if (ending == KILL) {
        expected.erase(expected.begin() + 1);
    }
    if (recordedOn) {
        expected.insert(expected.end(), {"Recording started", "Recording stopped"});
    }
    ASSERT_EQ(labels.size(), expected.size()) << all;
    for (size_t n = 0; n < expected.size(); n++) {
        EXPECT_EQ(labels[n].text.rfind(expected[n], 0), 0u) << all;
    }
    if (ending != KILL) {
        EXPECT_NE(labels[1].text.find(", its audio kept on this PC and joined"), std::string::npos)
            << all;
    }
}

// Stop and Close while the disk is out of reach give nothing up and wait for
// nothing: the save ends at once, the audio since the outage began waiting
// on this PC's disk in a WAV that plays on its own, named by the caption
// after Stop, left by the program after Close, and after the program was
// killed. It is joined as soon as the archive is back, with no Start: by
// the program left open after Stop, by the program started again after
// Close (its archive back only after that start), and after the kill (back
// before it). Within seconds the archive holds the first recording's tone
// unbroken, the outage told where the audio kept begins (or, after the
// kill, where the recording ended unseen), and the WAV on this PC is gone;
// a Start after it records on.
TEST_F(ArchiveOutage, EndingDuringAnOutageKeepsTheAudioOnThisPCUntilTheArchiveIsBack) {
    for (const Ending ending : {STOP, CLOSE, KILL}) {
        const char* name = ending == STOP ? "stop" : ending == CLOSE ? "close" : "kill";
        // Each recording by a fresh program, whose tone is known from its start.
        if (ending != STOP) {
            ASSERT_NO_FATAL_FAILURE(Relaunch());
        }
        const std::string stem = std::string("outage-") + name;
        const std::string path = FreshArchive(stem + ".wav");
        DWORD started = 0;
        ASSERT_NO_FATAL_FAILURE(StartRecording(path, started));
        BeginOutage(LOST);
        ASSERT_NO_FATAL_FAILURE(AwaitOutage(LOST));
        Sleep(2000);
        const DWORD ended = GetTickCount();
        if (ending == CLOSE) {
            Press(IDCANCEL);
            EXPECT_EQ(TakeMessage(IDYES), "Harkwell is recording. Stop the recording and close?");
            // No question of waiting for the disk, nor any report.
            ASSERT_EQ(WaitForSingleObject(process_, PATIENCE_MS), WAIT_OBJECT_0) << TakeMessage();
            DWORD code = 99;
            GetExitCodeProcess(process_, &code);
            EXPECT_EQ(code, 0u);
        } else if (ending == STOP) {
            Press(ID_STOP);
            ASSERT_TRUE(WaitFor([&] { return Stopped() || Find("H A R K"); }));
            ASSERT_TRUE(Stopped()) << "instead: " << TakeMessage();
        } else {
            TerminateProcess(process_, 1);
            ASSERT_EQ(WaitForSingleObject(process_, PATIENCE_MS), WAIT_OBJECT_0);
        }
        printf("%s: the save ended %lu ms after it\n", name, GetTickCount() - ended);
        const std::string waiting = WaitingFile(stem);
        ASSERT_NE(waiting, "");
        if (ending == STOP) {
            EXPECT_EQ(Caption(),
                      "Harkwell - audio waits on this PC for the archive, in " + waiting);
        }
        // The archive, true as far as its header claims, then the audio that
        // waited, is the first recording's tone unbroken, as long as it ran:
        // read while the recorder cannot reach the archive.
        ExpectClaimedTone(path);
        if (ending != KILL) {
            ExpectTrueArchive(waiting, RATE);
        }
        std::vector<unsigned char> first = ReadAll(path);
        const std::vector<unsigned char> spill = ReadAll(waiting);
        first.insert(first.end(), spill.begin() + WAV_HEADER_SIZE, spill.end());
        ExpectUnbrokenToneAt(first, WAV_HEADER_SIZE);
        // A kill loses what a kill loses with the disk well: the block
        // filling and the one on its way to the disk.
        const double lost = ending == KILL ? 2.0 * FRAMES_PER_BLOCK / RATE : 0.05;
        EXPECT_GT((first.size() - WAV_HEADER_SIZE) / FRAME_BYTES / static_cast<double>(RATE),
                  (ended - started) / 1000.0 - lost)
            << (spill.size() - WAV_HEADER_SIZE) / FRAME_BYTES << " frames kept";

        if (ending == CLOSE) {
            // Started again while the archive is out of reach: the audio
            // is told waiting, and waits.
            ASSERT_NO_FATAL_FAILURE(Relaunch());
            EXPECT_EQ(Caption(),
                      "Harkwell - audio waits on this PC for the archive, in " + waiting);
            Sleep(ARCHIVE_RETRY_MS + 500);
            EXPECT_EQ(WaitingFile(stem), waiting);
        }
        EndOutage();
        const DWORD back = GetTickCount();
        if (ending == KILL) {
            ASSERT_NO_FATAL_FAILURE(Relaunch());
        }
        // Joined with no Start: the WAV on this PC goes once the archive's
        // disk has confirmed all of it.
        ASSERT_TRUE(WaitFor([&] { return WaitingFile(stem).empty(); })) << Caption();
        const DWORD joined = GetTickCount() - back;
        ASSERT_TRUE(WaitFor([&] { return Caption() == "Harkwell"; })) << Caption();
        printf("%s: every frame in the archive %lu ms after the disk came back\n", name, joined);
        EXPECT_LT(joined, 3 * ARCHIVE_RETRY_MS);
        EXPECT_FALSE(Recording());
        ExpectTrueArchive(path, RATE);
        std::vector<unsigned char> file = ReadAll(path);
        ASSERT_EQ(file.size(), first.size());
        EXPECT_TRUE(std::equal(first.begin() + WAV_HEADER_SIZE, first.end(),
                               file.begin() + WAV_HEADER_SIZE));
        ExpectJoinedTimeline(path, ending, false);

        // A Start after it, by a fresh program, records on after that audio.
        EXPECT_EQ(CloseAndWait(), 0u);
        ASSERT_NO_FATAL_FAILURE(Relaunch());
        ASSERT_NO_FATAL_FAILURE(StartRecording(path, started));
        ASSERT_NO_FATAL_FAILURE(RecordOn(path));
        ASSERT_NO_FATAL_FAILURE(StopRecording());
        EXPECT_EQ(Caption(), "Harkwell");
        const uint32_t frames = ExpectTrueArchive(path, RATE);
        file = ReadAll(path);
        ASSERT_GT(file.size(), first.size());
        EXPECT_TRUE(std::equal(first.begin() + WAV_HEADER_SIZE, first.end(),
                               file.begin() + WAV_HEADER_SIZE));
        ExpectUnbrokenToneAt(file, first.size());
        ExpectReadBack(path, RATE, frames);
        ExpectJoinedTimeline(path, ending, true);
        EXPECT_EQ(CloseAndWait(), 0u);
    }
}

} // namespace
