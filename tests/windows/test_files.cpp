/*
 * Gives the Windows tests UTF-8 paths under the test program's folder and reaches files through
 * the wide-character calls, converting with Wide and Utf8. Its readers tell "absent" or "too
 * short" apart from real content only by returning empty or zero values, never by failing. Label
 * files are split into lines and point labels, and a label's start or its embedded local date-time
 * is turned into frames or UTC seconds. Programs built beside the tests are launched from the same
 * folder, and each launch returns a process handle the caller must close.
 */
#include "test_files.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

std::wstring Wide(const std::string& text) {
    // One UTF-16 unit per UTF-8 byte is the most a conversion can need, plus the terminator;
    // passing -1 as the length counts that terminator, so one is taken off.
    std::wstring wide(text.size() + 1, L'\0');
    wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(),
                                                        static_cast<int>(wide.size()))) -
                1);
    return wide;
}

std::string Utf8(const std::wstring& text) {
    // Three UTF-8 bytes per UTF-16 unit covers every case: a surrogate pair is two units and
    // becomes four bytes.
    std::string utf8(3 * text.size() + 1, '\0');
    utf8.resize(
        static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(),
                                                static_cast<int>(utf8.size()), nullptr, nullptr)) -
        1);
    return utf8;
}

std::string ProgramFolder() {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    // Cutting just after the last backslash keeps the trailing separator; with no backslash the
    // result is empty.
    char* end = strrchr(self, '\\');
    *(end ? end + 1 : self) = '\0';
    return self;
}

std::string TestPath(const std::string& name) {
    const std::string path = ProgramFolder() + "test-files\\" + name;
    // Deleting first means every test starts without the file; a failed delete of a file that is
    // not there is ignored.
    DeleteFileW(Wide(path).c_str());
    return path;
}

void ExpectReadBack(const std::string& path, uint32_t rate, uint32_t frames) {
    // For rate 44100 and 1000 frames this writes "44100 1000\n" to the path with ".expect" added.
    const std::string line = std::to_string(rate) + " " + std::to_string(frames) + "\n";
    WriteAll(path + ".expect", {line.begin(), line.end()});
}

std::vector<unsigned char> ReadAll(const std::string& path) {
    std::vector<unsigned char> bytes;
    FILE* file = _wfopen(Wide(path).c_str(), L"rb");
    if (file) {
        // The file is read in 64 KiB pieces until fread gives nothing; a file that cannot be
        // opened yields an empty vector.
        unsigned char chunk[65536];
        size_t got;
        while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        fclose(file);
    }
    return bytes;
}

void WriteAll(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* file = _wfopen(Wide(path).c_str(), L"wb");
    if (file) {
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
}

uint64_t FileLength(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) {
        return 0;
    }
    // The size's two 32-bit halves are joined; a failed lookup gives 0, the same as an empty file.
    return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

WavHeader HeaderOf(const std::string& path) {
    WavHeader header = {};
    FILE* file = _wfopen(Wide(path).c_str(), L"rb");
    if (file) {
        // A short read is reset to all zeros, so a partial header is never returned.
        if (fread(&header, 1, sizeof header, file) != sizeof header) {
            header = {};
        }
        fclose(file);
    }
    return header;
}

void MakeSparseArchive(const std::string& path, uint32_t rate, uint32_t length) {
    WavHeader header;
    InitWavHeader(header, rate);
    StampWavHeader(header, rate, length);
    HANDLE file =
        CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, &header, sizeof header, &written, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = length;
    // Moving the pointer to the stamped length and setting the end there grows the file without
    // writing anything after the header.
    SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    CloseHandle(file);
}

void* StartProgram(const char* program, const std::string& argument) {
    // Quoting keeps an argument with spaces as one argument; an empty argument adds none.
    return StartProgramWith(program, argument.empty() ? "" : "\"" + argument + "\"");
}

void* StartProgramWith(const char* program, const std::string& arguments, uint32_t priority) {
    std::string command = "\"";
    command += ProgramFolder();
    command += program;
    command += '"';
    if (!arguments.empty()) {
        command += ' ';
        command += arguments;
    }
    std::wstring wide(command.size() + 1, L'\0');
    // The terminator is kept here, because CreateProcessW needs a writable, null-terminated
    // command line; a failed conversion leaves the string empty and returns null.
    wide.resize(static_cast<size_t>(MultiByteToWideChar(
        CP_UTF8, 0, command.c_str(), -1, wide.data(), static_cast<int>(wide.size()))));
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (wide.empty() || !CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, priority,
                                        nullptr, nullptr, &startup, &process)) {
        return nullptr;
    }
    // Only the process handle is returned, so the thread handle is closed here; the caller owns
    // the process handle.
    CloseHandle(process.hThread);
    return process.hProcess;
}

std::vector<Label> ReadLabels(const std::string& archivePath, bool hourMarks) {
    char name[512] = "";
    LabelFileName(archivePath.c_str(), name, sizeof name);
    const std::vector<unsigned char> bytes = ReadAll(name);
    const std::string text(bytes.begin(), bytes.end());
    std::vector<Label> labels;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        const size_t tab = line.find('\t');
        const size_t second = line.find('\t', tab + 1);
        Label label = {};
        // A line the tests would not take: its text says so.
        if (end == text.size() ||
            !ParseLabelStart(line.c_str(), static_cast<uint32_t>(line.size()), label.startUs) ||
            line.substr(0, tab) != line.substr(tab + 1, second - tab - 1)) {
            label.text = "(not a point label line) " + line;
        } else {
            label.endUs = label.startUs;
            label.text = line.substr(second + 1);
        }
        // Hour marks are dropped unless asked for, so results do not depend on whether an hour
        // struck during the test.
        if (hourMarks || !label.text.starts_with("Wall clock ")) {
            labels.push_back(label);
        }
        at = end + 1;
    }
    return labels;
}

uint32_t LabelFrame(const Label& label, uint32_t rate) {
    // Rounds to the nearest frame: 1,000,000 µs at 44100 Hz gives (44,100,000,000 + 500,000) /
    // 1,000,000 = 44100.
    return static_cast<uint32_t>((label.startUs * rate + 500000) / 1000000);
}

namespace {

int64_t SecondsOf(const SYSTEMTIME& time) {
    FILETIME file;
    SystemTimeToFileTime(&time, &file);
    // FILETIME counts 100 ns ticks since 1601; dividing by 10,000,000 gives whole seconds.
    return static_cast<int64_t>((uint64_t{file.dwHighDateTime} << 32 | file.dwLowDateTime) /
                                10000000);
}

} // namespace

int64_t LabelUtcSeconds(const Label& label) {
    // The date-time with its offset is exactly 25 characters, and %n must equal 25 so that only a
    // whole match counts.
    for (size_t at = 0; at + 25 <= label.text.size(); at++) {
        SYSTEMTIME local = {};
        unsigned year, month, day, hour, minute, second, offsetHours, offsetMinutes;
        char sign = 0;
        int used = 0;
        if (sscanf(label.text.c_str() + at, "%4u-%2u-%2uT%2u:%2u:%2u%c%2u:%2u%n", &year, &month,
                   &day, &hour, &minute, &second, &sign, &offsetHours, &offsetMinutes,
                   &used) == 9 &&
            used == 25 && (sign == '+' || sign == '-')) {
            local = {static_cast<WORD>(year),
                     static_cast<WORD>(month),
                     0,
                     static_cast<WORD>(day),
                     static_cast<WORD>(hour),
                     static_cast<WORD>(minute),
                     static_cast<WORD>(second),
                     0};
            const int64_t offset = (offsetHours * 60 + offsetMinutes) * 60;
            // Subtracting the offset gives UTC: 07:05:03+01:00 becomes 06:05:03.
            return SecondsOf(local) - (sign == '+' ? offset : -offset);
        }
    }
    return -1;
}

int64_t UtcSecondsNow() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    return SecondsOf(now);
}
