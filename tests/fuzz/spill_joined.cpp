// Audio a recording left on this PC's disk, found at the next Start and
// joined to its archive. The first three bytes choose how much audio the
// archive holds, how much of it its header claims and how much the spill
// holds; the rest is the spill's label file, whose first line names the
// archive. A join never writes over audio the archive confirmed; a spill
// kept is untouched; every label written is whole and within its audio.
#include "fuzz_checks.h"

#include "archive/archive_steps.h"
#include "archive/writer.h"
#include "tests/tables/archive/memory_disk.h"

#include <cstring>

namespace {

constexpr uint32_t RATE = 8000;
// Audio is counted in steps of this many frames.
constexpr uint32_t STEP = 500;

std::string Wav(uint32_t frames, uint32_t claimed, char sample) {
    WavHeader header;
    InitWavHeader(header, RATE);
    StampWavHeader(header, RATE, WAV_HEADER_SIZE + claimed * FRAME_BYTES);
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    return bytes + std::string(frames * FRAME_BYTES, sample);
}

} // namespace

// The platform's writer, worked on the fuzzer's own thread.
void LockWriter() {}
void UnlockWriter() {}
void WakeWriter() {}
void SetWriterIdle(bool) {}
uint32_t WriterClock() {
    return 1000;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    const uint32_t held = data[0] % 8 * STEP;
    const uint32_t claimed = data[1] % 8 * STEP;
    const uint32_t spilled = data[2] % 8 * STEP;
    const char sample = data[2] & 8 ? '\1' : '\2';
    const std::string labels(reinterpret_cast<const char*>(data + 3), size - 3);
    ResetMemoryDisk();
    // The archive is the first file made, which the spill's first line names.
    PutBytes("a.wav", Wav(held, claimed, '\1'));
    const std::string archiveBefore = Bytes("a.wav");
    char spillPath[PATH_SIZE];
    Require(SpillPath(LOCAL_FOLDER, "a.wav", {7, 1}, spillPath, sizeof spillPath), "a spill path");
    std::string spillLabels = spillPath;
    spillLabels.replace(spillLabels.size() - 4, 4, ".labels.txt");
    PutBytes(spillPath, Wav(spilled, spilled, sample));
    PutBytes(spillLabels.c_str(), labels);

    static Writer writer;
    writer.archive = {};
    writer.timeline = {};
    writer.spill = {};
    writer.spillPartLimit = 0;
    uint32_t foundRate = 0;
    if (OpenArchive(writer.archive, "a.wav", RATE, foundRate) != ARCHIVE_OK) {
        CloseArchiveFile(writer.archive);
        return 0;
    }
    const uint32_t confirmed = std::min(writer.archive.flushedClaim, writer.archive.length);
    const SpillFound found = StartArchiveTimeline(writer, RATE, "Mic");
    if (found != SPILL_JOINS) {
        Require(Bytes(spillPath) == Wav(spilled, spilled, sample) &&
                    Bytes(spillLabels.c_str()) == labels,
                "a spill not joined is untouched");
    }
    ReadyWriter(writer, RATE);
    while (WorkOnce(writer)) {
    }
    EndWriting(writer);
    while (WorkOnce(writer)) {
    }
    // What a crash would leave of the archive: a header Harkwell wrote
    // claims no more than the flush confirmed. One put here claiming more
    // than it holds keeps its header until Harkwell writes one.
    const std::string archiveAfter = Bytes("a.wav");
    const MemoryFile* file = FileAt("a.wav");
    Require(file != nullptr && file->confirmed.size() >= WAV_HEADER_SIZE, "the archive stays");
    WavHeader header;
    memcpy(&header, file->confirmed.data(), sizeof header);
    Require(memcmp(&header, archiveBefore.data(), sizeof header) == 0 ||
                uint64_t{header.dataSize} + WAV_HEADER_SIZE <= file->confirmed.size(),
            "no header Harkwell wrote claims more than was confirmed");
    Require(archiveAfter.compare(WAV_HEADER_SIZE, confirmed - WAV_HEADER_SIZE, archiveBefore,
                                 WAV_HEADER_SIZE, confirmed - WAV_HEADER_SIZE) == 0,
            "a join never writes over audio the archive confirmed");
    RequireLabelLines(
        Bytes("a.labels.txt"), 0,
        FramesToMicroseconds(
            static_cast<uint32_t>(archiveAfter.size() - WAV_HEADER_SIZE) / FRAME_BYTES, RATE));
    if (found != SPILL_JOINS) {
        Require(Bytes(spillPath) == Wav(spilled, spilled, sample) &&
                    Bytes(spillLabels.c_str()) == labels,
                "a spill not joined is left as it was");
    }
    return 0;
}
