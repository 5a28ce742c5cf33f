// Between the archive file and its timeline, inside the archive module.
#pragma once

#include <cstdint>

// The archive's writing ends at `length` (Stop or Close): labels the stop and
// closes the label file.
void EndTimeline(uint32_t length);
// The recording went on from the full file `fullPath`, ending at
// `fullLength`, into the file now open: the one's last label and the other's
// first tell where.
void CarryTimeline(const char* fullPath, uint32_t fullLength);
