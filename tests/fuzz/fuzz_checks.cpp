/*
 * Helpers shared by the fuzz targets. Require prints what broke and aborts. IsValidUtf8 decodes
 * UTF-8 strictly, and RequireLabelLines uses both to check label lines from an offset. Bytes and
 * PutBytes carry data between strings and the disk in memory, and a missing file reads as empty.
 */
#include "fuzz_checks.h"

#include "archive/label_text.h"
#include "tests/tables/archive/memory_disk.h"

#include <cstdio>
#include <cstdlib>

void Require(bool holds, const char* what) {
    if (!holds) {
        fprintf(stderr, "Broken: %s\n", what);
        abort();
    }
}

bool IsValidUtf8(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const auto first = static_cast<unsigned char>(text[at]);
        size_t length = 1;
        uint32_t code = first;
        uint32_t least = 0;
        if (first >= 0x80) {
            // Lead bytes 0xc0 and 0xc1 could only start overlong two-byte forms, and leads above
            // 0xf4 would pass 0x10ffff, so both fall to the refusal below.
            if (first >= 0xc2 && first <= 0xdf) {
                length = 2, code = first & 0x1fu, least = 0x80;
            } else if ((first & 0xf0) == 0xe0) {
                length = 3, code = first & 0x0fu, least = 0x800;
            } else if (first >= 0xf0 && first <= 0xf4) {
                length = 4, code = first & 0x07u, least = 0x10000;
            } else {
                return false;
            }
        }
        if (at + length > text.size()) {
            return false;
        }
        for (size_t n = 1; n < length; n++) {
            const auto next = static_cast<unsigned char>(text[at + n]);
            if ((next & 0xc0) != 0x80) {
                return false;
            }
            code = code << 6 | (next & 0x3fu);
        }
        // Overlong and surrogate forms decode but are refused here: E0 80 80 gives 0, below 0x800,
        // and ED A0 80 gives 0xD800.
        if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
            return false;
        }
        at += length;
    }
    return true;
}

void RequireLabelLines(const std::string& text, size_t from, uint64_t audioMicroseconds) {
    Require(from <= text.size(), "the lines kept are in the file");
    // Because a non-empty tail must end with a line end, the find below always succeeds inside the
    // loop.
    Require(text.size() == from || text.back() == '\n', "a label file ends with a line end");
    for (size_t at = from; at < text.size();) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        uint64_t start = 0;
        Require(ParseLabelStart(line.data(), static_cast<uint32_t>(line.size()), start),
                "a label written parses back");
        Require(start <= audioMicroseconds, "a label written stands within its file's audio");
        // The text is what follows the second tab; without a second tab, npos plus one wraps to 0
        // and the whole line is checked.
        const size_t tab = line.find('\t', line.find('\t') + 1);
        const std::string words = line.substr(tab + 1);
        for (const char c : words) {
            const auto byte = static_cast<unsigned char>(c);
            // Tab is below 0x20, so it is refused in the text too; bytes from 0x80 up pass here
            // and are left to the UTF-8 check.
            Require(byte >= 0x20 && byte != 0x7f, "a label's text holds no control character");
        }
        Require(IsValidUtf8(words), "a label's text is valid UTF-8");
        at = end + 1;
    }
}

std::string Bytes(const char* path) {
    const MemoryFile* file = FileAt(path);
    return file == nullptr ? std::string()
                           : std::string(file->written.begin(), file->written.end());
}

void PutBytes(const char* path, const std::string& bytes) {
    PutOtherFile(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
}
