// What waits on this PC's disk for an archive, as the window looks for it
// when the program starts.
#pragma once

#include <cstdint>

// The path of a WAV in the folder of audio waiting (the first there), which
// no recording to its archive has joined yet; false if there is none.
bool FindWaitingAudio(char* path, uint32_t size);
