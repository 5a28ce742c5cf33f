// An existing file opened as the archive, its first byte choosing the rate
// asked for and the rest its bytes: a file refused is left untouched; a
// file taken keeps all its audio, and once written to, its header claims
// exactly what it holds.
#include "fuzz_checks.h"

#include "archive/archive_steps.h"
#include "recorder/options.h"
#include "tests/tables/archive/memory_disk.h"

#include <algorithm>
#include <cstring>
#include <iterator>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input has no byte to choose the rate with, so it is skipped.
    if (size < 1) {
        return 0;
    }
    // The modulo lets every byte value choose a listed rate: with a count of 4, a byte of 7 would
    // choose entry 3.
    const uint32_t rate = RATES[data[0] % RATE_COUNT];
    const std::string before(reinterpret_cast<const char*>(data + 1), size - 1);
    ResetMemoryDisk();
    PutBytes("a.wav", before);
    ArchiveFile archive = {};
    uint32_t foundRate = 0;
    const ArchiveResult opened = OpenArchive(archive, "a.wav", rate, foundRate);
    if (opened != ARCHIVE_OK) {
        Require(Bytes("a.wav") == before, "a file refused is untouched");
        return 0;
    }
    // A file of only zero bytes, the empty file among them, is excused from the untouched and
    // kept-audio checks below.
    const bool zeros = std::all_of(before.begin(), before.end(), [](char c) { return c == '\0'; });
    // A path other than a.wav means the archive went to another file, and a.wav must then be
    // exactly as it was put.
    const bool here = strcmp(archive.path, "a.wav") == 0;
    Require(here || Bytes("a.wav") == before, "a full file left for the next is untouched");
    Require(!here || zeros || Bytes("a.wav") == before, "a file taken is untouched until written");
    const uint32_t whole = archive.length;
    // The length taken is the header plus whole frames, so the new audio starts on a frame
    // boundary.
    Require(whole >= WAV_HEADER_SIZE && (whole - WAV_HEADER_SIZE) % FRAME_BYTES == 0,
            "audio goes on after a whole frame");
    Require(!here || zeros || whole <= before.size(), "audio goes on within the file");
    static StereoBlock block;
    std::fill(std::begin(block.frames), std::end(block.frames), StereoFrame{5, -5});
    const uint32_t frames = 100;
    // Write, claim and finalise run in this order, and each must succeed on a file that was taken.
    Require(WriteFrames(archive, block, frames) == ARCHIVE_OK, "the archive taken takes audio");
    Require(ClaimWritten(archive) == ARCHIVE_OK, "the audio is claimed");
    Require(FinaliseArchive(archive) == ARCHIVE_OK, "the archive is ended");
    const std::string after = Bytes(archive.path);
    Require(after.size() == whole + frames * FRAME_BYTES, "the file holds its audio and ours");
    WavHeader header;
    memcpy(&header, after.data(), sizeof header);
    // The RIFF size leaves out the 8 bytes of its own tag and size field, and the data size leaves
    // out the header.
    Require(header.dataSize == after.size() - WAV_HEADER_SIZE &&
                header.riffSize == after.size() - 8,
            "the header claims exactly what the file holds");
    Require(header.sampleRate == rate, "the archive is at the rate asked for");
    // The frames that stood between the header and the length taken must come out byte for byte as
    // they were.
    Require(!here || zeros ||
                after.compare(WAV_HEADER_SIZE, whole - WAV_HEADER_SIZE, before, WAV_HEADER_SIZE,
                              whole - WAV_HEADER_SIZE) == 0,
            "the audio taken is kept as it was");
    Require(ClaimsBeyondConfirmed().empty(), "no header claims more than was confirmed");
    return 0;
}
