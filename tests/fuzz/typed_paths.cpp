// A path as the user typed it, or a command line gave it: the names made
// from it (its label file, the next file of its sequence, its spill) fit
// Windows' paths, and keep to the archive's folder and name.
#include "fuzz_checks.h"

#include "archive/label_text.h"
#include "archive/spill.h"
#include "archive/wav_header.h"

#include <cstring>

namespace {

// Takes the input as a typed path, cut at its first NUL, and checks each name derived from it: its
// file name, its folder levels, its label file, and, only when the path fits, the next file of its
// sequence and its spill under a fixed local folder. Each derivation that reports failure is
// simply skipped.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string typed(reinterpret_cast<const char*>(data), size);
    const std::string path = typed.substr(0, typed.find('\0'));
    const char* name = FileNameOf(path.c_str());
    Require(name >= path.c_str() && name <= path.c_str() + path.size(),
            "a file's name is in its path");
    Require(strchr(name, '\\') == nullptr && strchr(name, '/') == nullptr,
            "a file's name holds no folder");
    const bool fits = PathFits(path.c_str());
    uint32_t last = 0;
    // The walk starts at 0 and ends when 0 comes back; each level must rise strictly and stay
    // within the path, so a stuck or runaway walk fails here.
    for (uint32_t level = NextFolderLevel(path.c_str(), 0); level != 0;
         level = NextFolderLevel(path.c_str(), level)) {
        Require(level > last && level <= path.size(), "folder levels go forward within the path");
        last = level;
    }
    char labels[PATH_SIZE];
    if (LabelFileName(path.c_str(), labels, sizeof labels)) {
        Require(EndsWith(labels, ".labels.txt"), "a label file's name ends so");
        // Only a trailing ".wav" may be dropped: "d\\a.wav" (7 bytes) allows any label name of at
        // least 3.
        Require(strlen(labels) >= path.size() - (EndsWith(path, ".wav") ? 4 : 0),
                "a label file is named after its archive");
    }
    char next[PATH_SIZE];
    if (fits && NextArchiveName(path.c_str(), next, sizeof next)) {
        Require(strlen(next) < sizeof next, "the next file's path is ended");
        Require(path != next, "the next file is another");
        // The prefix up to the file name, the folder with its separator, must match byte for byte.
        Require(strncmp(next, path.c_str(), static_cast<size_t>(name - path.c_str())) == 0,
                "the next file is in the same folder");
    }
    char spill[PATH_SIZE];
    if (fits && SpillPath("C:\\Users\\u\\AppData\\Local\\Harkwell", path.c_str(), {7, 1}, spill,
                          sizeof spill)) {
        Require(PathFits(spill) && EndsWith(spill, ".wav"), "a spill's path fits and is a WAV");
        // 34 is the folder's length with its trailing backslash; no further backslash means no
        // subfolder.
        Require(strncmp(spill, "C:\\Users\\u\\AppData\\Local\\Harkwell\\", 34) == 0 &&
                    strchr(spill + 34, '\\') == nullptr,
                "a spill is in its folder");
        // Valid UTF-8 is required only of spills made from valid paths.
        Require(IsValidUtf8(spill) || !IsValidUtf8(path), "a spill's name of valid text is valid");
    }
    return 0;
}
