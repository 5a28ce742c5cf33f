// A label file found beside the archive, taken up at Start (a new
// recording, or one that goes on in audio kept on this PC), at the 4 GB
// seam in the next file, or opened again after an outage. The first byte
// chooses where, the second how much audio the archive holds, the rest is
// the file: one refused is untouched; one taken keeps its whole lines, and
// every line Harkwell adds is whole and stands within its file's audio.
#include "fuzz_checks.h"

#include "archive/archive_steps.h"
#include "archive/timeline.h"
#include "tests/tables/archive/memory_disk.h"

#include <cstring>

namespace {

constexpr uint32_t RATE = 8000;

std::string Archive(uint32_t frames) {
    WavHeader header;
    InitWavHeader(header, RATE);
    StampWavHeader(header, RATE, WAV_HEADER_SIZE + frames * FRAME_BYTES);
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    return bytes + std::string(frames * FRAME_BYTES, '\1');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    enum Where { AT_START, TAKEN_UP, AT_SEAM, AFTER_OUTAGE };
    const Where where = static_cast<Where>(data[0] % 4);
    const uint32_t frames = data[1] * 100u;
    const std::string before(reinterpret_cast<const char*>(data + 2), size - 2);
    ResetMemoryDisk();
    PutBytes("a.wav", Archive(frames));
    PutBytes("a-2.wav", Archive(0));
    const char* labelsPath = where == AT_SEAM ? "a-2.labels.txt" : "a.labels.txt";
    if (where != AFTER_OUTAGE) {
        PutBytes(labelsPath, before);
    }
    static ArchiveFile archive;
    archive = {};
    uint32_t foundRate = 0;
    Require(OpenArchive(archive, "a.wav", RATE, foundRate) == ARCHIVE_OK, "the archive opens");
    static Timeline timeline;
    timeline = {};
    uint32_t length = archive.length;
    if (where == TAKEN_UP) {
        TakeUpTimeline(timeline, archive, RATE, "Mic");
    } else {
        StartTimeline(timeline, archive, RATE, "Mic");
    }
    if (where == AT_SEAM) {
        length = WAV_HEADER_SIZE;
        CarryTimeline(timeline, "a.wav", archive.length, "a-2.wav", length);
    } else if (where == AFTER_OUTAGE) {
        PutBytes(labelsPath, before);
        ResumeTimeline(timeline, length);
    }
    const TimelineStatus state = timeline.state;
    LabelLoss(timeline, length, LABEL_GAP, 1500, 0, nullptr);
    EndTimeline(timeline, length, 0);
    CloseArchiveFile(archive);
    const std::string after = Bytes(labelsPath);
    if (state == TIMELINE_FOREIGN) {
        Require(after == before, "a label file refused is untouched");
        return 0;
    }
    if (state != TIMELINE_KEPT) {
        return 0;
    }
    // The whole lines kept, then Harkwell's own.
    size_t same = 0;
    while (same < after.size() && same < before.size() && after[same] == before[same]) {
        same++;
    }
    const size_t kept = before.rfind('\n', same == 0 ? 0 : same - 1);
    const size_t ours = kept == std::string::npos || same == 0 ? 0 : kept + 1;
    RequireLabelLines(after, ours,
                      FramesToMicroseconds((length - WAV_HEADER_SIZE) / FRAME_BYTES, RATE));
    return 0;
}
