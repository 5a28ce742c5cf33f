// What the tests of the recorder when the archive's disk goes away share: the
// outages the test makes, as a USB disk pulled from its hub or a share whose
// server restarts does, or as a disk that fills up, for a few seconds of a
// recording, and the window watched through them. The test run loads
// libraries of its own into the test program and the recorder:
// tests/preload/pace.c paces the capture device to real time, and plays a
// tone known frame for frame while the file "tone" beside it exists, so that
// the archive shows whether any frame was lost; tests/preload/disk_outage.c
// takes the archive's folder away while the file "outage-lost" beside it
// exists, and fills its disk while "outage-full" does, for the recorder
// alone; tests/preload/flashes.c adds a line to the file "flashes" beside it
// each time a window is flashed.
#pragma once

#include "paced_tone.h"
#include "recorder_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

// The rate recorded at: 44100 Hz, or HARKWELL_OUTAGE_RATE, one of the
// window's list, to measure an outage at another rate once.
inline const uint32_t RATE_LIST[] = {44100, 32000, 22050, 11025, 8000};
inline const int RATE_ENTRY = [] {
    const char* rate = getenv("HARKWELL_OUTAGE_RATE");
    for (int entry = 0; rate != nullptr && entry < 5; entry++) {
        if (RATE_LIST[entry] == static_cast<uint32_t>(atoi(rate))) {
            return entry;
        }
    }
    return 0;
}();
inline const uint32_t RATE = RATE_LIST[RATE_ENTRY];

// An outage as the test makes it, and as the recorder tells of it: the
// caption while it lasts, and the timeline's line once it is over.
struct OutageKind {
    const char* name;
    const char* trigger;
    const char* caption;
    const char* label;
};

inline const OutageKind LOST = {"lost disk", "outage-lost", "Harkwell - archive unreachable for ",
                                "Archive out of reach for "};
inline const OutageKind FULL = {"full disk", "outage-full", "Harkwell - disk full for ",
                                "Disk full for "};

// Long enough for the writer to try again twice. HARKWELL_OUTAGE_MS makes
// it longer, to measure once the outages of minutes a suite cannot afford.
inline const DWORD OUTAGE_MS = [] {
    const char* ms = getenv("HARKWELL_OUTAGE_MS");
    return ms != nullptr ? static_cast<DWORD>(atoi(ms)) : DWORD{5000};
}();

using CaptionTest = std::function<bool(const std::string&)>;

inline CaptionTest StartsWith(const char* start) {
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
inline std::string LabelsOf(const std::string& path) {
    char labels[PATH_SIZE] = "";
    LabelFileName(path.c_str(), labels, sizeof labels);
    return labels;
}

// A fresh path for an archive, with no timeline beside it either: a test
// run again finds none of its last run's labels.
inline std::string FreshArchive(const std::string& name) {
    const std::string path = TestPath(name);
    DeleteFileW(Wide(LabelsOf(path)).c_str());
    return path;
}

// The number of seconds that follows `text` in `line`, or -1 without it.
inline double SecondsAfter(const std::string& line, const char* text) {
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

inline double SecondsBetween(DWORD from, DWORD to) {
    return static_cast<double>((to - from) / 1000);
}

// The timeline beside the archive holds its start, a line for each outage
// in turn that tells how long it lasted, and its stop; every line whole.
inline void ExpectTimeline(const std::string& path, const std::vector<TimelineOutage>& outages) {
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

// Removes every WAV of audio waiting, and its labels: a test begins and
// ends with none, which would name itself in the window's caption.
inline void DeleteWaitingAudio() {
    // Every archive of these tests is named outage...
    for (std::string path; !(path = WaitingFile("outage")).empty();) {
        DeleteFileW(Wide(LabelsOf(path)).c_str());
        if (!DeleteFileW(Wide(path).c_str())) {
            ADD_FAILURE() << "cannot delete " << path;
            return;
        }
    }
}

class ArchiveOutage : public Recorder {
  protected:
    const std::string tone_ = ProgramFolder() + "tone";
    const std::string flashes_ = ProgramFolder() + "flashes";
    // The folder that other tests' recorders look in for audio waiting, and
    // these tests' own, short enough for the caption to name a file in it.
    char othersLocal_[MAX_PATH] = "";
    static constexpr const char* LOCAL_DATA = "C:\\outage\\AppData\\Local";

    void SetUp() override {
        // Audio waiting on this PC in a folder of these tests' own: a
        // recorder of another test started meanwhile, whose archives are
        // all in reach, would join what waits in the folder it finds.
        GetEnvironmentVariableA("LOCALAPPDATA", othersLocal_, MAX_PATH);
        for (const char* folder : {"C:\\outage", "C:\\outage\\AppData", LOCAL_DATA}) {
            CreateDirectoryA(folder, nullptr);
        }
        SetEnvironmentVariableA("LOCALAPPDATA", LOCAL_DATA);
        WriteAll(tone_, {});
        EndOutage();
        DeleteWaitingAudio();
        DeleteFileA(flashes_.c_str());
        Recorder::SetUp();
    }
    void TearDown() override {
        EndOutage();
        DeleteWaitingAudio();
        Recorder::TearDown();
        DeleteFileA(tone_.c_str());
        SetEnvironmentVariableA("LOCALAPPDATA", othersLocal_);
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
        SetUpRecording(path, RATE_ENTRY);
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
