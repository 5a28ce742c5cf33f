// The question a first recording asks when its archive's folder is missing.
#pragma once

#include <windows.h>

// Asks whether to make the missing folder of the archive at `path`, and
// makes it on Yes; makes it without asking when nobody may be there to
// answer (`ask` false). False when nothing is to be recorded: the answer was
// No (nothing has changed), or the folder could not be made (and that is shown).
bool ReadyArchiveFolder(HWND window, const char* path, bool ask);
