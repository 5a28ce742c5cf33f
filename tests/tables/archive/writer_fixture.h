// What the tests of the writer's steps share: a recording begun over the
// disk in memory, audio and labels queued, the writer worked until it
// waits, on a clock the tests move.
#pragma once

#include "archive/writer.h"

#include "memory_disk.h"

#include <string>

// The writer's clock, moved by the tests.
extern uint32_t gNow;

constexpr uint32_t RATE = 8000;
// The longest archive that still takes a whole block: the next goes into
// the next file.
constexpr uint32_t LONG = 4294836220;

Writer& TestWriter();
// What the file at `path` holds, as reads see it.
std::string Text(const std::string& path);
// Each label's text, after its start and end, one a line.
std::string Labels(const std::string& path);
// Which queued block each block of the file's confirmed audio is, by its
// numbered samples: "1 2 3"; "none" for no file.
std::string Blocks(const std::string& path);
// A recording begins into a.wav, LONG bytes already if `atSeam`.
void Begin(bool atSeam);
// Blocks queued, each sample of the n-th block since Begin the number n, so
// that the order they reach a file in shows.
void Queue(uint32_t blocks);
void Label(LabelKind kind);
// The writer works until it waits; then `ms` pass. Whatever it did, no
// header a flush confirmed claims more than the flush confirmed.
void Work(uint32_t ms = 0);
WriterNews News();
// The spill of the archive being written, on this PC's disk: its first
// part, or its part `part`; the labels beside a WAV, and a spill's labels
// after the line that names its archive.
std::string SpillOf(uint32_t part = 1);
std::string LabelsBeside(const std::string& wav);
std::string AudioLabels(const std::string& labels);
// The next Start to `path`, or the next file of its sequence if it is
// full: what it found waiting on this PC's disk.
SpillFound StartAgain(const char* path = "a.wav");
