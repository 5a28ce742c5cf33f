// What Harkwell remembers for its user between runs: the input device, the
// rate and the file that a recording was last started with from the window.
// What the store gives back is judged here, for it may hold anything (a hand
// edit, another program's values, a damaged profile): a value Harkwell could
// not have written is ignored, never trusted. Portable: no platform header.
#pragma once

#include "archive/wav_header.h"
#include "capture/device_names.h"

#include <cstdint>

// What kind of value the store gave, as far as Harkwell tells them apart.
enum StoredKind {
    STORED_NONE,   // absent, unreadable, or larger than any Harkwell writes
    STORED_TEXT,   // UTF-16 units, little-endian, perhaps without their terminator
    STORED_NUMBER, // 32 bits, little-endian
    STORED_OTHER,  // of a kind Harkwell never writes
};

// One value as the store gave it.
struct StoredValue {
    StoredKind kind;
    const unsigned char* bytes;
    uint32_t size;
};

// The most bytes a value Harkwell writes takes: a name as WinMM gives it and
// a path as Windows takes it, each with its terminator. Anything larger is
// not Harkwell's and need not be read.
constexpr uint32_t STORED_DEVICE_BYTES = (DEVICE_NAME_UNITS + 1) * 2;
constexpr uint32_t STORED_PATH_BYTES = PATH_UNITS * 2;

// The choices remembered, in UTF-8; an empty text or a zero rate is nothing
// remembered of that choice.
struct RememberedChoices {
    char device[DEVICE_NAME_SIZE];
    uint32_t rate;
    char path[PATH_SIZE];
};

// The choices that the three stored values hold. Each is judged alone: one
// that is broken or foreign is left out, and the others are kept.
RememberedChoices TakeStoredChoices(const StoredValue& device, const StoredValue& rate,
                                    const StoredValue& path);
