#include "wav_header.h"

#include <cstdio>
#include <cstring>

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// The part of a path no folder can be made in: "c:\", "c:", "\\server\share\"
// or "\"; nothing for a relative path.
uint32_t RootLength(const char* path) {
    if (IsSeparator(path[0]) && IsSeparator(path[1])) {
        uint32_t end = 2;
        for (int part = 0; part < 2; part++) {
            while (path[end] != '\0' && !IsSeparator(path[end])) {
                end++;
            }
            end += path[end] != '\0';
        }
        return end;
    }
    if (path[0] != '\0' && path[1] == ':') {
        return IsSeparator(path[2]) ? 3 : 2;
    }
    return IsSeparator(path[0]) ? 1 : 0;
}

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

} // namespace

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

const char* FileNameOf(const char* path) {
    const char* name = path;
    for (const char* c = path; *c != '\0'; c++) {
        if (IsSeparator(*c) || *c == ':') {
            name = c + 1;
        }
    }
    return name;
}

uint32_t Utf16Length(const char* text) {
    uint32_t units = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; c++) {
        // Every byte but a continuation byte starts a character; one of four
        // bytes lies outside the Basic Multilingual Plane and takes a pair.
        units += (*c & 0xC0) != 0x80;
        units += *c >= 0xF0;
    }
    return units;
}

bool PathFits(const char* path) {
    // Bytes first: text that is not UTF-8 may count fewer units than bytes.
    uint32_t bytes = 0;
    while (bytes < PATH_SIZE && path[bytes] != '\0') {
        bytes++;
    }
    return bytes < PATH_SIZE && Utf16Length(path) < PATH_UNITS;
}

uint32_t NextFolderLevel(const char* path, uint32_t from) {
    const uint32_t root = RootLength(path);
    const uint32_t name = static_cast<uint32_t>(FileNameOf(path) - path);
    for (uint32_t at = from < root ? root : from + 1; at < name; at++) {
        if (IsSeparator(path[at]) && at > root && !IsSeparator(path[at - 1])) {
            return at;
        }
    }
    return 0;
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
