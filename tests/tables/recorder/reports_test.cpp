// What the window says when the archive refuses, fails or ends a recording.
#include "recorder/reports.h"

#include <gtest/gtest.h>

#include <string>

namespace {

ArchiveReport ReportOf(ArchiveResult result) {
    return {result, "D:\\Radio\\archive.wav", 44100, 22050, 0, 0, false, "Why it failed.", 0};
}

// A write that fails for want of room is a full disk; any other failure,
// a drive unplugged or a share gone, is told in the system's own words.
TEST(FormatArchiveReport, WriteFailuresSayWhy) {
    ArchiveReport full = ReportOf(ARCHIVE_WRITE_FAILED);
    full.diskFull = true;
    EXPECT_STREQ(FormatArchiveReport(full),
                 "Recording stopped: the archive could not be written (is the disk full?). "
                 "Everything recorded up to the last whole block is kept in:\n"
                 "D:\\Radio\\archive.wav");
    ArchiveReport gone = ReportOf(ARCHIVE_WRITE_FAILED);
    gone.reason = "The network name is no longer available.";
    EXPECT_STREQ(FormatArchiveReport(gone),
                 "Recording stopped: the archive could not be written:\nD:\\Radio\\archive.wav\n"
                 "The network name is no longer available.\nEverything recorded up to the last "
                 "write is kept in the file.");
    // What was waiting for the disk when it failed is accounted for.
    gone.unwrittenMs = 24001;
    const std::string told = FormatArchiveReport(gone);
    EXPECT_NE(told.find("\nThe last 24.1 s recorded, which was waiting to be written, is not in "
                        "it."),
              std::string::npos)
        << told;
}

// The time a header that could not be brought up to date may leave out,
// rounded up to a tenth: never less than may be missing.
TEST(FormatArchiveReport, HeaderFailureSaysHowMuchMayBeLeftOut) {
    struct {
        uint32_t length;
        uint32_t claimed;
        uint32_t rate;
        const char* tenths;
    } cases[] = {
        {44 + 2 * 131072, 44 + 131072, 44100, "0.8 s"},
        {44 + 131072, 44 + 131072, 44100, "0.0 s"},
        {44 + 4, 44, 8000, "0.1 s"},
        {44 + 131072, 44, 8000, "4.1 s"},
    };
    for (const auto& c : cases) {
        ArchiveReport report = ReportOf(ARCHIVE_HEADER_FAILED);
        report.length = c.length;
        report.claimed = c.claimed;
        report.rate = c.rate;
        const std::string text = FormatArchiveReport(report);
        EXPECT_NE(text.find(std::string("may leave out the last ") + c.tenths + " of it"),
                  std::string::npos)
            << text;
    }
}

TEST(FormatArchiveReport, RefusalsNameTheFile) {
    EXPECT_STREQ(FormatArchiveReport(ReportOf(ARCHIVE_CANNOT_OPEN)),
                 "The archive file cannot be opened:\nD:\\Radio\\archive.wav\nWhy it failed.");
    const std::string rate = FormatArchiveReport(ReportOf(ARCHIVE_OTHER_RATE));
    EXPECT_EQ(rate.rfind("This archive holds audio recorded at 22050 Hz, not 44100 Hz", 0), 0u)
        << rate;
    const std::string tooLong = FormatArchiveReport(ReportOf(ARCHIVE_PATH_TOO_LONG));
    EXPECT_NE(tooLong.find("it has 20 characters"), std::string::npos) << tooLong;
}

} // namespace
