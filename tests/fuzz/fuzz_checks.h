// What every fuzz target checks besides its own: a broken promise aborts
// with a message, so that the fuzzer keeps the input that broke it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Aborts, saying `what`, unless `holds`.
void Require(bool holds, const char* what);
// Whether `text` is valid UTF-8: no stray byte, overlong form, surrogate or
// character cut off.
bool IsValidUtf8(const std::string& text);
// Every line of `text` from `from` on is a whole label line as Harkwell
// writes them: a start and an end that parse, no later than
// `audioMicroseconds`, then text in valid UTF-8 with no control character,
// and its line end.
void RequireLabelLines(const std::string& text, size_t from, uint64_t audioMicroseconds);
// What the disk in memory holds at `path`, or "" with nothing there.
std::string Bytes(const char* path);
// Puts `bytes` at `path` on the disk in memory.
void PutBytes(const char* path, const std::string& bytes);
