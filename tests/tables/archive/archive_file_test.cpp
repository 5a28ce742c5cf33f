// The archive's file operations over the disk in memory, row by row: what
// happens, the calls it makes, and the archive's state after. After every
// row, no file's confirmed header claims more than its confirmed bytes hold.
#include "archive/archive_file.h"

#include "memory_disk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// 1000 frames, 4000 bytes: small numbers in the rows.
constexpr uint32_t FRAMES = 1000;
// The longest archive that still takes a whole block, frame-aligned: the
// next block after one more goes into the next file.
constexpr uint32_t LONG = 4294836220;
constexpr uint32_t RATE = 8000;

enum Act {
    OPEN,         // OpenArchive("a.wav") at 8000 Hz
    OPEN_LONG,    // the same, a.wav being LONG bytes already
    WRITE,        // 1000 frames
    WRITE_BLOCK,  // a whole block
    CLAIM,        // ClaimWritten
    PAUSE,        // PauseArchive
    FINALISE,     // FinaliseArchive
    REOPEN,       // ReopenArchive
    GO_ON,        // GoOnInNextFile
    WRITE_FAILS,  // the next write fails, the disk not ready
    WRITE_LANDS,  // the next write lands, but is reported failed
    FLUSH_FAILS,  // the next flush fails
    SECOND_FLUSH, // the flush after the next fails
    SECOND_WRITE, // the write after the next fails for want of room
    LOSE,         // the disk goes away, its handles dead
    RETURN,       // and comes back
    REPLACE,      // another file is put in a.wav's place
    FOLDER,       // a folder is put in a.wav's place
    OPEN_REFUSED, // the next open is refused, access denied
    HOLD,         // another program holds a.wav open
    RELEASE,      // and lets it go
};

struct Row {
    Act act;
    const char* calls;
    const char* after; // the result, then the state
};

const char* ResultName(ArchiveResult result) {
    switch (result) {
    case ARCHIVE_OK:
        return "ok";
    case ARCHIVE_NEXT_FILE:
        return "next file";
    case ARCHIVE_WRITE_FAILED:
        return "write failed";
    case ARCHIVE_HEADER_FAILED:
        return "header failed";
    case ARCHIVE_FULL:
        return "full";
    default:
        return "refused";
    }
}

const char* ReopenName(ReopenResult result) {
    switch (result) {
    case REOPEN_SAME:
        return "same";
    case REOPEN_ABSENT:
        return "absent";
    case REOPEN_HELD:
        return "held";
    case REOPEN_FOREIGN:
        return "foreign";
    }
    return "?";
}

// "4044 of 4044 confirmed, claims 4044/44, in doubt": what a flush
// confirmed of what is written, the claims of the header last written and
// of the one last flushed; then the file written if it is not a.wav, and
// the file left at a move.
std::string State(const ArchiveFile& archive) {
    std::string state = std::to_string(archive.confirmed) + " of " +
                        std::to_string(archive.length) + " confirmed, claims " +
                        std::to_string(archive.writtenClaim) + "/" +
                        std::to_string(archive.flushedClaim);
    state += archive.headerInDoubt ? ", in doubt" : "";
    state += archive.awaitingNextFile
                 ? ", awaiting the next file (error " + std::to_string(archive.writeError) + ")"
                 : "";
    state += std::string(archive.path) != "a.wav" ? std::string(", in ") + archive.path : "";
    state += archive.leftPath[0] != '\0' ? std::string(", left ") + archive.leftPath + " at " +
                                               std::to_string(archive.leftLength)
                                         : "";
    return state;
}

// Carries out the rows over a new disk; the first row that goes otherwise,
// or breaks the promise of the confirmed headers, is the failure told.
std::string RunRows(const std::vector<Row>& rows) {
    ResetMemoryDisk();
    static ArchiveFile archive;
    static StereoBlock block;
    archive = {};
    for (size_t n = 0; n < rows.size(); n++) {
        const Row& row = rows[n];
        std::string result;
        uint32_t rate = 0;
        uint32_t error = 0;
        switch (row.act) {
        case OPEN_LONG: {
            WavHeader header;
            InitWavHeader(header, RATE);
            StampWavHeader(header, RATE, LONG);
            PutLongArchive("a.wav", &header, LONG);
            TakeCalls();
        }
            [[fallthrough]];
        case OPEN:
            result = ResultName(OpenArchive(archive, "a.wav", RATE, rate));
            break;
        case WRITE:
            result = ResultName(WriteFrames(archive, block, FRAMES));
            break;
        case WRITE_BLOCK:
            result = ResultName(WriteFrames(archive, block, FRAMES_PER_BLOCK));
            break;
        case CLAIM:
            result = ResultName(ClaimWritten(archive));
            break;
        case PAUSE:
            result = PauseArchive(archive) ? "ok" : "failed";
            break;
        case FINALISE:
            result = ResultName(FinaliseArchive(archive));
            break;
        case REOPEN:
            result = ReopenName(ReopenArchive(archive, error));
            break;
        case GO_ON:
            result = ResultName(GoOnInNextFile(archive));
            break;
        case WRITE_FAILS:
            FailNextCall(CALL_WRITE, FILE_FAILED, 21);
            break;
        case WRITE_LANDS:
            FailNextCall(CALL_WRITE, FILE_FAILED, 64, true);
            break;
        case OPEN_REFUSED:
            FailNextCall(CALL_OPEN, FILE_FAILED, 5);
            break;
        case FLUSH_FAILS:
            FailNextCall(CALL_FLUSH, FILE_FAILED, 21);
            break;
        case SECOND_FLUSH:
            FailNextCall(CALL_FLUSH, FILE_FAILED, 21, false, 1);
            break;
        case SECOND_WRITE:
            FailNextCall(CALL_WRITE, FILE_FULL, 112, false, 1);
            break;
        case LOSE:
            LoseDisk();
            break;
        case RETURN:
            ReturnDisk();
            break;
        case REPLACE:
            PutOtherFile("a.wav", std::vector<unsigned char>(44 + 8000, 1));
            break;
        case FOLDER:
            PutFolder("a.wav");
            break;
        case HOLD:
        case RELEASE:
            HoldFile("a.wav", row.act == HOLD);
            break;
        }
        const std::string calls = TakeCalls();
        const std::string after = result.empty() ? "" : result + ": " + State(archive);
        const std::string broken = ClaimsBeyondConfirmed();
        if (calls != row.calls || after != row.after || !broken.empty()) {
            return "row " + std::to_string(n + 1) + ": calls \"" + calls + "\", after \"" + after +
                   "\"" + (broken.empty() ? "" : ", " + broken);
        }
    }
    return "";
}

TEST(ArchiveFile, Rows) {
    struct {
        const char* name;
        std::vector<Row> rows;
    } cases[] = {
        {"a new archive: its header on the disk first, audio before the header that claims it",
         {{OPEN, "open a.wav, write 0+44, flush", "ok: 44 of 44 confirmed, claims 44/44"},
          {WRITE, "write 44+4000", "ok: 44 of 4044 confirmed, claims 44/44"},
          {WRITE, "write 4044+4000", "ok: 44 of 8044 confirmed, claims 44/44"},
          {CLAIM, "flush, write 0+44", "ok: 8044 of 8044 confirmed, claims 8044/44"},
          {PAUSE, "flush", "ok: 8044 of 8044 confirmed, claims 8044/8044"},
          {FINALISE, "cut 8044, write 0+44, flush",
           "ok: 8044 of 8044 confirmed, claims 8044/8044"}}},
        {"a write that fails: written again from the confirmed end, its header with it",
         {{OPEN, "open a.wav, write 0+44, flush", "ok: 44 of 44 confirmed, claims 44/44"},
          {WRITE, "write 44+4000", "ok: 44 of 4044 confirmed, claims 44/44"},
          {CLAIM, "flush, write 0+44", "ok: 4044 of 4044 confirmed, claims 4044/44"},
          {WRITE_FAILS, "", ""},
          {WRITE, "write 4044+4000 fails",
           "write failed: 4044 of 4044 confirmed, claims 4044/44, in doubt"},
          {REOPEN, "open a.wav", "same: 4044 of 4044 confirmed, claims 4044/44, in doubt"},
          {WRITE, "write 4044+4000", "ok: 4044 of 8044 confirmed, claims 4044/44, in doubt"},
          {CLAIM, "flush, write 0+44", "ok: 8044 of 8044 confirmed, claims 8044/4044"}}},
        {"a flush that fails confirms nothing since the last good one",
         {{OPEN, "open a.wav, write 0+44, flush", "ok: 44 of 44 confirmed, claims 44/44"},
          {WRITE, "write 44+4000", "ok: 44 of 4044 confirmed, claims 44/44"},
          {FLUSH_FAILS, "", ""},
          {CLAIM, "flush fails", "write failed: 44 of 44 confirmed, claims 44/44, in doubt"},
          {FINALISE, "cut 44, write 0+44, flush", "ok: 44 of 44 confirmed, claims 44/44"}}},
        // A share's reply lost: the header reached the file, the call said
        // it failed. The file holds a header it was given: it is ours.
        {"a header that landed though its write was reported failed",
         {{OPEN, "open a.wav, write 0+44, flush", "ok: 44 of 44 confirmed, claims 44/44"},
          {WRITE, "write 44+4000", "ok: 44 of 4044 confirmed, claims 44/44"},
          {WRITE_LANDS, "", ""},
          {CLAIM, "flush, write 0+44 fails",
           "header failed: 4044 of 4044 confirmed, claims 44/44, in doubt"},
          {LOSE, "", ""},
          {PAUSE, "flush fails", "failed: 4044 of 4044 confirmed, claims 44/44, in doubt"},
          {RETURN, "", ""},
          {REOPEN, "open a.wav", "same: 4044 of 4044 confirmed, claims 44/44, in doubt"},
          {CLAIM, "flush, write 0+44", "ok: 4044 of 4044 confirmed, claims 4044/44"}}},
        {"out of reach, held by another program, a folder in its place",
         {{OPEN, "open a.wav, write 0+44, flush", "ok: 44 of 44 confirmed, claims 44/44"},
          {LOSE, "", ""},
          {WRITE, "write 44+4000 fails",
           "write failed: 44 of 44 confirmed, claims 44/44, in doubt"},
          {REOPEN, "open a.wav fails", "absent: 44 of 44 confirmed, claims 44/44, in doubt"},
          {RETURN, "", ""},
          {HOLD, "", ""},
          {REOPEN, "open a.wav fails", "held: 44 of 44 confirmed, claims 44/44, in doubt"},
          {RELEASE, "", ""},
          {FOLDER, "", ""},
          {REOPEN, "open a.wav fails", "foreign: 44 of 44 confirmed, claims 44/44, in doubt"}}},
        {"another file in its place: never written, the recording goes on in the next file",
         {{OPEN, "open a.wav, write 0+44, flush", "ok: 44 of 44 confirmed, claims 44/44"},
          {WRITE, "write 44+4000", "ok: 44 of 4044 confirmed, claims 44/44"},
          {CLAIM, "flush, write 0+44", "ok: 4044 of 4044 confirmed, claims 4044/44"},
          {LOSE, "", ""},
          {WRITE, "write 4044+4000 fails",
           "write failed: 4044 of 4044 confirmed, claims 4044/44, in doubt"},
          {RETURN, "", ""},
          {REPLACE, "", ""},
          {REOPEN, "open a.wav", "foreign: 4044 of 4044 confirmed, claims 4044/44, in doubt"},
          {GO_ON, "open a-2.wav, write 0+44, flush",
           "next file: 44 of 44 confirmed, claims 44/44, in a-2.wav, left a.wav at 4044"}}},
        {"the 4 GB seam: the full file claimed and flushed, then the next file",
         {{OPEN_LONG, "open a.wav",
           "ok: 4294836220 of 4294836220 confirmed, claims 4294836220/4294836220"},
          {WRITE_BLOCK, "write 4294836220+131072",
           "ok: 4294836220 of 4294967292 confirmed, claims 4294836220/4294836220"},
          {WRITE_BLOCK,
           "flush, write 0+44, flush, open a-2.wav, write 0+44, flush, write 44+131072",
           "next file: 44 of 131116 confirmed, claims 44/44, in a-2.wav, left a.wav at "
           "4294967292"}}},
        // The move waits for a flush that carried the full file's header.
        {"the 4 GB seam, its flush failing",
         {{OPEN_LONG, "open a.wav",
           "ok: 4294836220 of 4294836220 confirmed, claims 4294836220/4294836220"},
          {WRITE_BLOCK, "write 4294836220+131072",
           "ok: 4294836220 of 4294967292 confirmed, claims 4294836220/4294836220"},
          {SECOND_FLUSH, "", ""},
          {WRITE_BLOCK, "flush, write 0+44, flush fails",
           "write failed: 4294967292 of 4294967292 confirmed, claims 4294967292/4294836220, in "
           "doubt"},
          {WRITE_BLOCK,
           "flush, write 0+44, flush, open a-2.wav, write 0+44, flush, write 44+131072",
           "next file: 44 of 131116 confirmed, claims 44/44, in a-2.wav, left a.wav at "
           "4294967292"}}},
        // A next file that cannot take its header leaves the full file's
        // headers and claims as they were, and is not left behind.
        {"the 4 GB seam, the next file failing its header",
         {{OPEN_LONG, "open a.wav",
           "ok: 4294836220 of 4294836220 confirmed, claims 4294836220/4294836220"},
          {WRITE_BLOCK, "write 4294836220+131072",
           "ok: 4294836220 of 4294967292 confirmed, claims 4294836220/4294836220"},
          {SECOND_WRITE, "", ""},
          {WRITE_BLOCK, "flush, write 0+44, flush, open a-2.wav, write 0+44 fails, delete a-2.wav",
           "full: 4294967292 of 4294967292 confirmed, claims 4294967292/4294967292, awaiting the "
           "next file (error 112), left a.wav at 4294967292"},
          {OPEN_REFUSED, "", ""},
          {WRITE_BLOCK, "open a-2.wav fails",
           "full: 4294967292 of 4294967292 confirmed, claims 4294967292/4294967292, awaiting the "
           "next file (error 5), left a.wav at 4294967292"},
          {WRITE_BLOCK, "open a-2.wav, write 0+44, flush, write 44+131072",
           "next file: 44 of 131116 confirmed, claims 44/44, in a-2.wav, left a.wav at "
           "4294967292"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunRows(c.rows), "") << c.name;
    }
}

// The reason of the last failure is the last failure's only: a write that
// goes through clears it, so that nothing later tells an old one.
TEST(ArchiveFile, WriteThatGoesThroughClearsTheLastReason) {
    ResetMemoryDisk();
    static ArchiveFile archive;
    static StereoBlock block;
    archive = {};
    uint32_t rate = 0;
    uint32_t error = 0;
    ASSERT_EQ(OpenArchive(archive, "a.wav", RATE, rate), ARCHIVE_OK);
    FailNextCall(CALL_WRITE, FILE_FAILED, 21);
    EXPECT_EQ(WriteFrames(archive, block, FRAMES), ARCHIVE_WRITE_FAILED);
    EXPECT_EQ(archive.writeError, 21u);
    ASSERT_EQ(ReopenArchive(archive, error), REOPEN_SAME);
    EXPECT_EQ(WriteFrames(archive, block, FRAMES), ARCHIVE_OK);
    EXPECT_EQ(ClaimWritten(archive), ARCHIVE_OK);
    EXPECT_EQ(archive.writeError, 0u);
}

} // namespace
