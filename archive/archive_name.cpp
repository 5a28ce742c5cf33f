#include "archive.h"

#include <cstdio>
#include <cstring>

namespace {

// The number n of a stem ending in "-n" (n from 2, no leading zero), whose
// sequence root is then everything before the dash; 0 for any other stem.
uint32_t SequenceNumber(const char* name, const char* stemEnd, const char*& rootEnd) {
    const char* digits = stemEnd;
    while (digits > name && digits[-1] >= '0' && digits[-1] <= '9') {
        digits--;
    }
    const size_t count = static_cast<size_t>(stemEnd - digits);
    if (count == 0 || count > 9 || digits[0] == '0' || digits - 1 <= name || digits[-1] != '-') {
        return 0;
    }
    uint32_t number = 0;
    for (const char* d = digits; d < stemEnd; d++) {
        number = number * 10 + static_cast<uint32_t>(*d - '0');
    }
    if (number < 2) {
        return 0;
    }
    rootEnd = digits - 1;
    return number;
}

// ".wav" in any case: the archive's own extension, which its label file drops.
bool IsWavExtension(const char* extension) {
    const char* wav = ".wav";
    for (int n = 0; n < 4; n++) {
        const char c = extension[n];
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != wav[n]) {
            return false;
        }
    }
    return extension[4] == '\0';
}

} // namespace

const char* FileNameOf(const char* path) {
    const char* name = path;
    for (const char* c = path; *c != '\0'; c++) {
        if (*c == '\\' || *c == '/' || *c == ':') {
            name = c + 1;
        }
    }
    return name;
}

bool NextArchiveName(const char* path, char* next, uint32_t size) {
    const char* name = FileNameOf(path);
    // A leading dot starts a name, not an extension.
    const char* extension = strrchr(name, '.');
    if (extension == nullptr || extension == name) {
        extension = name + strlen(name);
    }
    const char* rootEnd = extension;
    const uint32_t number = SequenceNumber(name, extension, rootEnd);
    const int written = snprintf(next, size, "%.*s-%u%s", static_cast<int>(rootEnd - path), path,
                                 number == 0 ? 2 : number + 1, extension);
    return written > 0 && static_cast<uint32_t>(written) < size;
}

bool LabelFileName(const char* archivePath, char* name, uint32_t size) {
    const char* own = FileNameOf(archivePath);
    const size_t length = strlen(archivePath);
    size_t stem = length;
    // As with extensions, a leading dot starts a name: ".wav" keeps it.
    if (length - static_cast<size_t>(own - archivePath) > 4 &&
        IsWavExtension(archivePath + length - 4)) {
        stem = length - 4;
    }
    const int written =
        snprintf(name, size, "%.*s.labels.txt", static_cast<int>(stem), archivePath);
    return written > 0 && static_cast<uint32_t>(written) < size;
}
