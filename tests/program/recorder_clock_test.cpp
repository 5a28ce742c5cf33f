// The recorder's timeline keeps the wall clock. The test run loads two
// libraries of its own into this program and the recorder:
// tests/preload/pace.c paces the device on a clock of its own, a set number
// of ppm off the PC's while the file "pace-speed" beside it says so, and
// clicks at the sample captured at each whole hour while the file
// "hour-click" exists; tests/preload/wall_clock.c sets the recorder's wall
// clock the number of ms in the file "wall-shift" away from the real one.
// HARKWELL_CLOCK_MINUTES=n measures instead: the hour strikes n minutes into
// each recording, at 0, ±100 and ±1000 ppm, and nothing steps the clock.
#include "recorder_driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class WallClockRecorder : public Recorder {
  protected:
    const std::string shift_ = ProgramFolder() + "wall-shift";
    const std::string speed_ = ProgramFolder() + "pace-speed";
    const std::string click_ = ProgramFolder() + "hour-click";

    void SetUp() override {
        WriteAll(click_, {});
        Put(shift_, "0");
        Recorder::SetUp();
    }
    void TearDown() override {
        Recorder::TearDown();
        for (const std::string& file : {shift_, speed_, click_}) {
            DeleteFileA(file.c_str());
        }
    }
    // Whole, by a rename: the clock library reads the file while the
    // recorder runs, and a file caught emptied before its write would read
    // as no shift (a step of an hour back and forth that nobody made).
    void Put(const std::string& path, const std::string& text) {
        WriteAll(path + ".new", std::vector<unsigned char>(text.begin(), text.end()));
        ASSERT_TRUE(
            MoveFileExW(Wide(path + ".new").c_str(), Wide(path).c_str(), MOVEFILE_REPLACE_EXISTING))
            << path;
    }
    // The recorder's wall clock set so that the next whole hour of local
    // time strikes `leadMs` from now; the shift it took.
    int64_t StrikeHourIn(int64_t leadMs) {
        FILETIME utc;
        FILETIME local;
        GetSystemTimeAsFileTime(&utc);
        FileTimeToLocalFileTime(&utc, &local);
        const int64_t now =
            static_cast<int64_t>(uint64_t{local.dwHighDateTime} << 32 | local.dwLowDateTime) /
            10000;
        const int64_t hour = 3600000;
        const int64_t shift = (now / hour + 2) * hour - leadMs - now;
        Put(shift_, std::to_string(shift));
        return shift;
    }
    // Records with the device's clock at `speed` of the PC's, the hour
    // striking `leadMs` in, for `recordMs`; the PC's clock set forward by
    // `stepMs` at `stepAtMs`, if at all. How far the mark stands from the
    // sample of the hour, in ms; the labels in `labels`.
    double RecordAnHour(const std::string& path, int entry, uint32_t rate, const char* speed,
                        int64_t leadMs, DWORD recordMs, DWORD stepAtMs, int64_t stepMs,
                        std::vector<Label>& labels) {
        Put(speed_, speed);
        SetUpRecording(path, entry);
        const int64_t shift = StrikeHourIn(leadMs);
        Press(ID_START);
        EXPECT_TRUE(WaitFor([&] { return Recording(); }));
        if (stepMs != 0) {
            Sleep(stepAtMs);
            Put(shift_, std::to_string(shift + stepMs));
            Sleep(recordMs - stepAtMs);
        } else {
            Sleep(recordMs);
        }
        StopRecording();
        const uint32_t frames = ExpectTrueArchive(path, rate);
        const std::vector<unsigned char> audio = ReadAll(path);
        uint32_t click = 0;
        int16_t loudest = 0;
        for (uint32_t n = 0; n < frames; n++) {
            int16_t left = 0;
            memcpy(&left, &audio[WAV_HEADER_SIZE + size_t{n} * FRAME_BYTES], sizeof left);
            if (left > loudest) {
                loudest = left;
                click = n;
            }
        }
        EXPECT_GT(loudest, 10000) << "no hour struck in the audio";
        labels = ReadLabels(path, true);
        for (const Label& label : labels) {
            if (label.text.rfind("Wall clock ", 0) == 0) {
                return (static_cast<double>(LabelFrame(label, rate)) - click) * 1000.0 / rate;
            }
        }
        ADD_FAILURE() << "no wall clock mark";
        return 1e9;
    }
};

// A device 1000 ppm fast at 44100 Hz and 1000 ppm slow at 8000 Hz, the hour
// striking 12 s in: the mark, a whole hour to the millisecond, stands within
// 50 ms of the sample captured then; the PC's clock set forward by 30 s
// after it is marked where it happened.
TEST_F(WallClockRecorder, HourMarkStandsAtItsSampleAndAStepIsMarked) {
    const struct {
        int entry;
        uint32_t rate;
        const char* speed;
        DWORD recordMs; // a block past the step
    } cases[] = {{0, 44100, "1.001", 20000}, {4, 8000, "0.999", 26000}};
    for (const auto& c : cases) {
        const std::string path = TestPath("clock-" + std::to_string(c.rate) + ".wav");
        std::vector<Label> labels;
        const double off =
            RecordAnHour(path, c.entry, c.rate, c.speed, 12000, c.recordMs, 17000, 30000, labels);
        printf("%u Hz at %s of the PC's clock: the mark %.1f ms from its sample\n", c.rate, c.speed,
               off);
        EXPECT_LE(std::abs(off), 50.0) << c.rate;
        bool marked = false;
        bool stepped = false;
        for (const Label& label : labels) {
            if (label.text.rfind("Wall clock ", 0) == 0) {
                EXPECT_NE(label.text.find(":00:00.000"), std::string::npos) << label.text;
                marked = true;
            }
            if (label.text.rfind("PC clock set forward by 30.", 0) == 0 ||
                label.text.rfind("PC clock set forward by 29.9", 0) == 0) {
                EXPECT_TRUE(marked) << label.text;
                stepped = true;
            }
        }
        EXPECT_TRUE(stepped) << c.rate;
    }
    EXPECT_EQ(CloseAndWait(), 0u);
}

// Opt-in: the error of the marks at 0, ±100 and ±1000 ppm, the hour
// striking HARKWELL_CLOCK_MINUTES into each recording.
TEST_F(WallClockRecorder, MeasuredMarkErrors) {
    const char* minutes = getenv("HARKWELL_CLOCK_MINUTES");
    if (minutes == nullptr || atoi(minutes) <= 0) {
        GTEST_SKIP() << "HARKWELL_CLOCK_MINUTES not set";
    }
    const int64_t leadMs = int64_t{atoi(minutes)} * 60000;
    for (const char* speed : {"1", "1.0001", "0.9999", "1.001", "0.999"}) {
        // A name of its own: TestPath leaves an earlier label file, which a
        // new archive of that name would not take for its own.
        const std::string path = TestPath(std::string("clock-measured-") + speed + ".wav");
        std::vector<Label> labels;
        const double off = RecordAnHour(path, 0, 44100, speed, leadMs,
                                        static_cast<DWORD>(leadMs + 8000), 0, 0, labels);
        printf("44100 Hz at %s of the PC's clock, the hour %s min in: the mark %.1f ms from "
               "its sample\n",
               speed, minutes, off);
        EXPECT_LE(std::abs(off), 50.0) << speed;
    }
    EXPECT_EQ(CloseAndWait(), 0u);
}

} // namespace
