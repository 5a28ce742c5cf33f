// Label lines of another timeline, parsed and moved to where their audio
// stands, and names from the system put in a label: every line Harkwell
// makes of them is one whole, well-formed line in valid UTF-8.
#include "fuzz_checks.h"

#include "archive/label_text.h"
#include "recorder/options.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) {
        return 0;
    }
    uint32_t frames = 0;
    memcpy(&frames, data, sizeof frames);
    const uint32_t rate = RATES[data[4] % RATE_COUNT];
    const std::string line(reinterpret_cast<const char*>(data + 5), size - 5);
    const uint32_t length = static_cast<uint32_t>(line.size());
    uint64_t start = 0;
    const bool parsed = ParseLabelStart(line.data(), length, start);
    LabelEndsRecording(line.data(), length);
    IsCutOffLabel(line.data(), length);
    LabelLine moved;
    const bool made = MoveLabel(line.data(), length, frames, rate, moved);
    Require(made == parsed, "a line is moved if and only if it is a label line");
    const uint64_t at = FramesToMicroseconds(frames, rate);
    if (made) {
        const std::string out = moved.text;
        Require(out.find('\n') == out.size() - 1, "a moved label is one line");
        RequireLabelLines(out, 0, at);
        uint64_t movedStart = 0;
        ParseLabelStart(out.data(), static_cast<uint32_t>(out.size() - 1), movedStart);
        Require(movedStart == at, "a moved label stands where it was moved to");
    }
    // The same bytes as a device's name, a file's name and the system's words.
    const std::string name = line.substr(0, line.find('\0'));
    const LabelKind kinds[] = {LABEL_START, LABEL_CONTINUED, LABEL_LOST_DEVICE, LABEL_OUT_OF_REACH,
                               LABEL_GOES_ON};
    for (const LabelKind kind : kinds) {
        LabelFacts facts = {kind, frames,       rate,         {2026, 3, 9, 7, 5, 3, 60},
                            1500, name.c_str(), name.c_str(), name.c_str()};
        const std::string out = FormatLabel(facts).text;
        Require(out.find('\n') == out.size() - 1, "a label is one line");
        RequireLabelLines(out, 0, at);
    }
    return 0;
}
