// The writer's thread, its lock and its events: the platform under the
// writer's record (archive/writer.h), one for the program.
#pragma once

#include "archive/writer.h"

#include <cstdint>

// The program's one writer, its thread started on the window's first use of
// it. Its archive and timeline are the window's to open at Start while the
// writer is idle; the rest is reached through the writer's functions.
Writer& TheWriter();
// Waits at most `ms` for the writer to finish; true if it has.
bool WaitForWriter(uint32_t ms);
