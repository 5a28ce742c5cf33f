// The archive's path as Windows takes it, and its missing folders, made at
// Start when the user says so.
#pragma once

#include "archive/wav_header.h"

#include <cstdint>

// The path as Windows' file calls take it; false if it is longer than they allow.
bool WidePath(const char* path, wchar_t (&wide)[PATH_UNITS]);
// The length of the path's folder when that folder does not exist but can
// be made (its drive, share or root is there); 0 otherwise.
uint32_t MissingFolderLength(const char* path);
// Makes every missing folder on the way to the file at `path`, all levels of
// them; 0 when they all exist, or the system's error code for the first that
// could not be made.
uint32_t MakeArchiveFolder(const char* path);
