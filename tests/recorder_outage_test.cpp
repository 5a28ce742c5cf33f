// The recorder when the archive's disk goes away, as a USB disk pulled from
// its hub or a share whose server restarts does, or fills up, for a few
// seconds of a recording. The test run loads libraries of its own into this
// program and the recorder: tests/pace.c paces the capture device to real
// time, and plays a tone known frame for frame while the file "tone" beside
// it exists, so that the archive shows whether any frame was lost;
// tests/outage.c takes the archive's folder away while the file
// "outage-lost" beside it exists, and fills its disk while "outage-full"
// does, for the recorder alone; tests/flashes.c adds a line to the file
// "flashes" beside it each time a window is flashed.
#include "paced_tone.h"
#include "recorder_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

constexpr uint32_t RATE = 44100;

// An outage as the test makes it, and as the recorder tells of it: the
// caption while it lasts, and the timeline's line once it is over.
struct OutageKind {
    const char* name;
    const char* trigger;
    const char* caption;
    const char* label;
};

const OutageKind LOST = {"lost disk", "outage-lost", "Harkwell - archive unreachable for ",
                         "Archive out of reach for "};
const OutageKind FULL = {"full disk", "outage-full", "Harkwell - disk full for ", "Disk full for "};

// Long enough for the writer to try again twice. HARKWELL_OUTAGE_MS makes
// it longer, to measure once the outages of minutes a suite cannot afford.
const DWORD OUTAGE_MS = [] {
    const char* ms = getenv("HARKWELL_OUTAGE_MS");
    return ms != nullptr ? static_cast<DWORD>(atoi(ms)) : DWORD{5000};
}();

using CaptionTest = std::function<bool(const std::string&)>;

CaptionTest StartsWith(const char* start) {
    return [start](const std::string& caption) { return caption.rfind(start, 0) == 0; };
}

// What the window showed while the test watched it.
struct Watched {
    DWORD slowest = 0;              // its slowest answer, in ms
    std::string caption;            // its last caption
    bool told = false;              // a caption passed the test
    DWORD toldAt = 0;               // when the first did
    std::string stray;              // the first caption after that which did not
    bool message = false;           // a message box was shown
    uint64_t shortest = UINT64_MAX; // the archive's least length
};

// The path of the timeline beside the archive at `path`.
std::string LabelsOf(const std::string& path) {
    char labels[PATH_SIZE] = "";
    LabelFileName(path.c_str(), labels, sizeof labels);
    return labels;
}

// A fresh path for an archive, with no timeline beside it either: a test
// run again finds none of its last run's labels.
std::string FreshArchive(const std::string& name) {
    const std::string path = TestPath(name);
    DeleteFileW(Wide(LabelsOf(path)).c_str());
    return path;
}

// The number of seconds that follows `text` in `line`, or -1 without it.
double SecondsAfter(const std::string& line, const char* text) {
    const size_t at = line.find(text);
    double seconds = -1;
    return at != std::string::npos && sscanf(line.c_str() + at + strlen(text), "%lf", &seconds) == 1
               ? seconds
               : -1;
}

// An outage's line in the timeline, and the least it can tell it lasted:
// from when the caption first told of it until it ended, in whole seconds.
struct TimelineOutage {
    const char* label;
    double leastSeconds;
};

double SecondsBetween(DWORD from, DWORD to) {
    return static_cast<double>((to - from) / 1000);
}

// The timeline beside the archive holds its start, a line for each outage
// in turn that tells how long it lasted, and its stop; every line whole.
void ExpectTimeline(const std::string& path, const std::vector<TimelineOutage>& outages) {
    const std::vector<Label> labels = ReadLabels(path);
    std::string all;
    for (const Label& label : labels) {
        all += label.text + "\n";
        EXPECT_EQ(label.text.rfind("(not a point label line)", 0), std::string::npos) << all;
    }
    ASSERT_EQ(labels.size(), outages.size() + 2) << all;
    for (size_t n = 0; n < outages.size(); n++) {
        const double lasted = SecondsAfter(labels[n + 1].text, outages[n].label);
        EXPECT_GE(lasted, outages[n].leastSeconds) << all;
        EXPECT_LT(lasted, outages[n].leastSeconds + 60) << all;
    }
}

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

class ArchiveOutage : public Recorder {
  protected:
    const std::string tone_ = ProgramFolder() + "tone";
    const std::string flashes_ = ProgramFolder() + "flashes";

    void SetUp() override {
        WriteAll(tone_, {});
        EndOutage();
        DeleteFileA(flashes_.c_str());
        Recorder::SetUp();
    }
    void TearDown() override {
        EndOutage();
        Recorder::TearDown();
        DeleteFileA(tone_.c_str());
    }

    void BeginOutage(const OutageKind& kind) {
        WriteAll(ProgramFolder() + kind.trigger, {});
    }
    void EndOutage() {
        for (const OutageKind* kind : {&LOST, &FULL}) {
            DeleteFileA((ProgramFolder() + kind->trigger).c_str());
        }
    }

    // The windows flashed since the test began.
    size_t Flashes() {
        return ReadAll(flashes_).size() / strlen("flash\n");
    }

    // Starts recording into `path`, noting when the recording was seen to
    // start, and waits until two blocks more are on the disk: an outage then
    // meets a recording under way, with audio confirmed.
    void StartRecording(const std::string& path, DWORD& started) {
        const uint64_t before = std::max<uint64_t>(FileLength(path), WAV_HEADER_SIZE);
        SetUpRecording(path, 0);
        Press(ID_START);
        ASSERT_TRUE(WaitFor([&] { return Recording() || Find("H A R K"); }));
        started = GetTickCount();
        ASSERT_TRUE(Recording()) << "instead: " << TakeMessage();
        ASSERT_TRUE(WaitFor([&] { return FileLength(path) >= before + 2 * BLOCK; }));
    }

    // Waits until the caption tells of the outage the recorder has met, the
    // recording going on.
    void AwaitOutage(const OutageKind& kind) {
        ASSERT_TRUE(WaitFor([&] { return Caption().rfind(kind.caption, 0) == 0 || !Recording(); }));
        ASSERT_EQ(Caption().rfind(kind.caption, 0), 0u)
            << Caption() << (Find("H A R K") ? ": " + TakeMessage() : "");
    }

    // Waits until the recording has put a block more into `path`, or has
    // ended, which is a fault.
    void RecordOn(const std::string& path) {
        const uint64_t before = FileLength(path);
        ASSERT_TRUE(WaitFor([&] { return FileLength(path) >= before + BLOCK || !Recording(); }));
        ASSERT_TRUE(Recording()) << "the recording ended"
                                 << (Find("H A R K") ? ": " + TakeMessage() : "");
    }

    // Closes the program's last run and starts it again.
    void Relaunch() {
        CloseHandle(process_);
        process_ = nullptr;
        ASSERT_NO_FATAL_FAILURE(Launch(""));
        ASSERT_TRUE(WaitFor([&] { return (window_ = Find("Harkwell")) != nullptr; }));
    }

    // Watches the window for `ms`, asking its caption every 50 ms, and the
    // archive's length. Captions before the first that passes `expected`
    // are those of before the recorder met the outage.
    Watched Watch(DWORD ms, const std::string& path, const CaptionTest& expected) {
        Watched seen;
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < ms) {
            const DWORD asked = GetTickCount();
            DWORD took = 0;
            seen.caption = AskCaption(took);
            seen.slowest = std::max(seen.slowest, took);
            if (expected(seen.caption)) {
                seen.toldAt = seen.told ? seen.toldAt : asked;
                seen.told = true;
            } else if (seen.told && seen.stray.empty()) {
                seen.stray = seen.caption;
            }
            seen.message = seen.message || Find("H A R K") != nullptr;
            seen.shortest = std::min(seen.shortest, FileLength(path));
            Sleep(50);
        }
        return seen;
    }

    // An outage of OUTAGE_MS from its start: the window answers throughout
    // with no message box, and its caption, once the recorder has met the
    // outage, tells of it until it ends. Returns what was seen, and the
    // least the timeline can tell it lasted.
    Watched LiveThrough(const OutageKind& kind, const std::string& path, TimelineOutage& told) {
        BeginOutage(kind);
        return LastOut(kind, path, told);
    }
    // The same for an outage begun already.
    Watched LastOut(const OutageKind& kind, const std::string& path, TimelineOutage& told) {
        const Watched seen = Watch(OUTAGE_MS, path, StartsWith(kind.caption));
        EndOutage();
        told = {kind.label, SecondsBetween(seen.toldAt, GetTickCount())};
        printf("%s: slowest answer of the window %lu ms; caption at its end: %s\n", kind.name,
               seen.slowest, seen.caption.c_str());
        ExpectCarriedOn(seen, kind.name);
        return seen;
    }

    // The window answered throughout, with no message box, and its caption
    // told of the outage from when the recorder met it on.
    void ExpectCarriedOn(const Watched& seen, const char* during) {
        EXPECT_TRUE(seen.told) << during << ": " << seen.caption;
        EXPECT_EQ(seen.stray, "") << during;
        EXPECT_FALSE(seen.message) << during << ": " << TakeMessage();
        EXPECT_LT(seen.slowest, 2000u) << during;
    }
};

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
    EXPECT_GT((from + frames) / 44100.0, (stopped - started) / 1000.0 - 0.05);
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
    InitWavHeader(header);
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
    EXPECT_GT((frames - 10 * FRAMES_PER_BLOCK) / 44100.0, (stopped - started) / 1000.0 - 0.05);
    ExpectReadBack(path, RATE, frames);
    ExpectTimeline(path, {outage});
    EXPECT_EQ(CloseAndWait(), 0u);
}

} // namespace
