// The recorder carries on when the archive's disk goes away or fills up for
// a few seconds of a recording, and Stop and Close during such an outage
// save every frame once the disk is back, or give up what waits, told.
#include "recorder_outage_fixture.h"

#include <algorithm>
#include <cstdio>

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
    printf("%.3f s stored for %.3f s recorded\n", frames / 44100.0, (stopped - started) / 1000.0);
    EXPECT_GT(frames / 44100.0, (stopped - started) / 1000.0 - 0.05);
    ExpectUnbrokenTone(path, frames);
    ExpectReadBack(path, RATE, frames);
    ExpectTimeline(path, outages);
    EXPECT_EQ(CloseAndWait(), 0u);
}

// Stop while the disk is out of reach gives the buttons back at once, with
// no message box; the caption says that the recording is being saved and
// that the archive is unreachable until the disk is back and the save ends,
// with nothing lost.
TEST_F(ArchiveOutage, StopDuringAnOutageSavesOnceTheDiskIsBack) {
    const std::string path = FreshArchive("outage-stop.wav");
    DWORD started = 0;
    ASSERT_NO_FATAL_FAILURE(StartRecording(path, started));
    BeginOutage(LOST);
    ASSERT_NO_FATAL_FAILURE(AwaitOutage(LOST));
    const DWORD stopped = GetTickCount();
    Press(ID_STOP);
    ASSERT_TRUE(WaitFor([&] { return Idle() || Find("H A R K"); }));
    printf("the buttons came back %lu ms after Stop\n", GetTickCount() - stopped);
    ASSERT_TRUE(Idle()) << "instead: " << TakeMessage();
    const Watched seen = Watch(OUTAGE_MS, path, [](const std::string& caption) {
        return caption.rfind("Harkwell - saving", 0) == 0 &&
               caption.find("unreachable") != std::string::npos;
    });
    printf("saving: slowest answer of the window %lu ms; caption at its end: %s\n", seen.slowest,
           seen.caption.c_str());
    ExpectCarriedOn(seen, "saving");
    EXPECT_FALSE(Stopped());
    EndOutage();
    const double lasted = SecondsBetween(stopped, GetTickCount());
    ASSERT_TRUE(WaitFor([&] { return Stopped() || Find("H A R K"); }));
    ASSERT_TRUE(Stopped()) << "instead: " << TakeMessage();
    EXPECT_EQ(Caption(), "Harkwell");
    const uint32_t frames = ExpectTrueArchive(path, RATE);
    EXPECT_GT(frames / 44100.0, (stopped - started) / 1000.0 - 0.05);
    ExpectUnbrokenTone(path, frames);
    ExpectReadBack(path, RATE, frames);
    ExpectTimeline(path, {{LOST.label, lasted}});
    EXPECT_EQ(CloseAndWait(), 0u);
}

// Close while the disk is out of reach, the recording stopped, asks whether
// to wait for the disk. No ends the program at once, the disk still away,
// once the audio given up is told; Yes keeps the window, saving, until the
// disk is back, then ends the program with every frame saved. Either way
// the file left is a true archive as far as its header goes.
TEST_F(ArchiveOutage, CloseDuringAnOutageAsksWhetherToWait) {
    for (const int answer : {IDNO, IDYES}) {
        const std::string path = FreshArchive(answer == IDNO ? "outage-no.wav" : "outage-yes.wav");
        if (answer == IDYES) {
            ASSERT_NO_FATAL_FAILURE(Relaunch());
        }
        DWORD started = 0;
        ASSERT_NO_FATAL_FAILURE(StartRecording(path, started));
        BeginOutage(LOST);
        ASSERT_NO_FATAL_FAILURE(AwaitOutage(LOST));
        const DWORD closed = GetTickCount();
        Press(IDCANCEL);
        EXPECT_EQ(TakeMessage(IDYES), "Harkwell is recording. Stop the recording and close?");
        const std::string question = TakeMessage(answer);
        EXPECT_NE(question.find("cannot reach the archive"), std::string::npos) << question;
        if (answer == IDYES) {
            EXPECT_EQ(WaitForSingleObject(process_, 2000), static_cast<DWORD>(WAIT_TIMEOUT));
            EXPECT_EQ(Caption().rfind("Harkwell - saving", 0), 0u) << Caption();
            EndOutage();
        }
        const double lasted = SecondsBetween(closed, GetTickCount());
        ASSERT_TRUE(WaitFor([&] {
            return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0 || Find("H A R K") != nullptr;
        }));
        if (answer == IDNO) {
            // What was given up is told, and read, before the program ends.
            const std::string report = TakeMessage();
            EXPECT_NE(report.find("could not be written"), std::string::npos) << report;
            EXPECT_NE(report.find("is not in it"), std::string::npos) << report;
        }
        // Saved whole: ended with no report to read first.
        EXPECT_EQ(Find("H A R K"), nullptr) << answer << " instead: " << TakeMessage();
        ASSERT_EQ(WaitForSingleObject(process_, PATIENCE_MS), WAIT_OBJECT_0) << answer;
        printf("%s: the program ended %lu ms after Close\n", answer == IDNO ? "No" : "Yes",
               GetTickCount() - closed);
        EndOutage();
        DWORD code = 99;
        GetExitCodeProcess(process_, &code);
        EXPECT_EQ(code, 0u) << answer;
        const uint32_t claimed = ExpectClaimedTone(path);
        if (answer == IDNO) {
            // The blocks confirmed before the outage at least.
            EXPECT_GE(claimed, FRAMES_PER_BLOCK);
        } else {
            EXPECT_EQ(ExpectTrueArchive(path, RATE), claimed);
            EXPECT_GT(claimed / 44100.0, (closed - started) / 1000.0 - 0.05);
            ExpectTimeline(path, {{LOST.label, lasted}});
        }
        ExpectReadBack(path, RATE, claimed);
    }
}

} // namespace
