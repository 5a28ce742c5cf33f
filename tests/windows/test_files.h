// Files for the Windows tests: where they go, how they are read back, and the
// outside WAV reader's list of what to expect of them.
#pragma once

#include "archive/label_text.h"
#include "archive/wav_header.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t BLOCK = sizeof(StereoBlock);

// Paths here are UTF-8, as in the program; files are reached through the
// UTF-16 calls, so any name works whatever the test program's code page.
std::wstring Wide(const std::string& text);
std::string Utf8(const std::wstring& text);

// The folder of this test program, with its trailing backslash.
std::string ProgramFolder();
// A fresh path in the test run's folder for files (any old file is deleted).
std::string TestPath(const std::string& name);
// Lists the archive for the outside reader: its rate and frame count.
void ExpectReadBack(const std::string& path, uint32_t rate, uint32_t frames);

std::vector<unsigned char> ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::vector<unsigned char>& bytes);
uint64_t FileLength(const std::string& path);
// The first 44 bytes of the file as a header record (zero if shorter).
WavHeader HeaderOf(const std::string& path);
// An archive of the given length whose audio is a hole in a sparse file.
void MakeSparseArchive(const std::string& path, uint32_t rate, uint32_t length);
// One line of a label file: its start, end and text.
struct Label {
    uint64_t startUs;
    uint64_t endUs;
    std::string text;
};
// The labels of the file beside the archive at `archivePath`, none if there
// is no such file. A line that is not a whole point label line comes back
// with its text marked so. The marks of whole hours ("Wall clock ...") only
// if asked: they stand wherever an hour strikes during a test.
std::vector<Label> ReadLabels(const std::string& archivePath, bool hourMarks = false);
// The frame a label stands at.
uint32_t LabelFrame(const Label& label, uint32_t rate);
// The UTC time, in seconds since 1601, of the local date-time with its
// offset (2026-03-09T07:05:03+01:00) in a label's text; -1 if it has none.
int64_t LabelUtcSeconds(const Label& label);
// Now, in the same seconds.
int64_t UtcSecondsNow();

// Starts a program built beside this one, with one argument or none, and
// returns its process handle (to wait on or kill), or null.
void* StartProgram(const char* program, const std::string& argument);
// The same with its arguments in UTF-8 as they stand on a command line,
// quoted by the caller, and at a priority class of its own if given.
void* StartProgramWith(const char* program, const std::string& arguments, uint32_t priority = 0);
