// What a spill left on this PC's disk says of its archive, read back at
// Start: its first line, every number in it range-checked, and whether the
// archive holds the spill's own audio past where the spill began.
#include "spill_parts.h"

#include <algorithm>
#include <cstring>

namespace {

// How much of the archive and of the spill is compared in one read.
constexpr uint32_t COMPARE_SIZE = 16 << 10;

// A number in `base` (16 or 10) at `at`, of exactly `digits` digits (any
// number of them for 0), no greater than `most`; `at` moves past it.
bool ReadNumber(const char*& at, uint64_t base, uint32_t digits, uint64_t most, uint64_t& value) {
    value = 0;
    uint32_t n = 0;
    for (; digits == 0 || n < digits; n++, at++) {
        const char c = *at;
        uint64_t digit = base;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint64_t>(c - '0');
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<uint64_t>(c - 'A' + 10);
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<uint64_t>(c - 'a' + 10);
        }
        if (digit >= base) {
            break;
        }
        if (value > (most - digit) / base) {
            return false;
        }
        value = value * base + digit;
    }
    return n > 0 && (digits == 0 || n == digits);
}

} // namespace

bool ReadOwner(const char* line, uint32_t& volume, uint64_t& index, uint32_t& from) {
    const char* at = line;
    uint64_t number = 0;
    if (strncmp(at, OWNER_START, sizeof OWNER_START - 1) != 0) {
        return false;
    }
    at += sizeof OWNER_START - 1;
    if (!ReadNumber(at, 16, 8, UINT32_MAX, number) || *at++ != '-') {
        return false;
    }
    volume = static_cast<uint32_t>(number);
    if (!ReadNumber(at, 16, 16, UINT64_MAX, index) ||
        strncmp(at, OWNER_FROM, sizeof OWNER_FROM - 1) != 0) {
        return false;
    }
    at += sizeof OWNER_FROM - 1;
    if (!ReadNumber(at, 10, 0, UINT32_MAX, number) || *at != ')') {
        return false;
    }
    from = static_cast<uint32_t>(number);
    return true;
}

bool ArchiveHoldsSpill(const ArchiveFile& archive, uint32_t from, uint64_t audio, FileHandle file,
                       uint32_t length) {
    const uint64_t claimed = archive.flushedClaim;
    if (claimed <= from) {
        return true;
    }
    // More than the spill holds was confirmed by another recording; within
    // it, its first part's audio is enough to know it by.
    const uint64_t compared = std::min<uint64_t>(claimed - from, length - WAV_HEADER_SIZE);
    if (claimed - from > audio || compared == 0) {
        return false;
    }
    char inArchive[COMPARE_SIZE];
    char inSpill[COMPARE_SIZE];
    for (uint64_t done = 0; done < compared;) {
        const uint32_t bytes =
            static_cast<uint32_t>(std::min<uint64_t>(compared - done, COMPARE_SIZE));
        if (ReadFileAt(archive.file, from + done, inArchive, bytes).outcome != FILE_DONE ||
            ReadFileAt(file, WAV_HEADER_SIZE + done, inSpill, bytes).outcome != FILE_DONE ||
            memcmp(inArchive, inSpill, bytes) != 0) {
            return false;
        }
        done += bytes;
    }
    return true;
}
