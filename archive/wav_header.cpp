/*
 * Builds, restamps and checks the header of 16-bit stereo PCM WAV files. InitWavHeader sets only
 * the fixed fields and leaves both sizes unset, so StampWavHeader must follow it before the header
 * is written; CheckWavHeader accepts only this exact format.
 */
#include "wav_header.h"

#include <cstring>

void InitWavHeader(WavHeader& header, uint32_t rate) {
    memcpy(header.riffTag, "RIFF", 4);
    memcpy(header.waveTag, "WAVE", 4);
    memcpy(header.formatTag, "fmt ", 4);
    header.formatSize = 16;
    header.formatCode = 1;
    header.channels = 2;
    header.sampleRate = rate;
    header.byteRate = rate * FRAME_BYTES;
    header.blockAlign = 4;
    header.bitsPerSample = 16;
    memcpy(header.dataTag, "data", 4);
}

void StampWavHeader(WavHeader& header, uint32_t rate, uint32_t fileLength) {
    header.channels = 2;
    header.sampleRate = rate;
    header.byteRate = rate * FRAME_BYTES;
    // The RIFF size leaves out the 8 bytes of its own tag and size field: a 1000-byte file gives
    // 992.
    header.dataSize = fileLength - WAV_HEADER_SIZE;
    header.riffSize = fileLength - 8;
}

ArchiveResult CheckWavHeader(const WavHeader& found, uint32_t rate) {
    const bool ours = memcmp(found.riffTag, "RIFF", 4) == 0 &&
                      memcmp(found.waveTag, "WAVE", 4) == 0 &&
                      memcmp(found.formatTag, "fmt ", 4) == 0 && found.formatSize == 16 &&
                      found.formatCode == 1 && found.channels == 2 && found.blockAlign == 4 &&
                      found.bitsPerSample == 16 && memcmp(found.dataTag, "data", 4) == 0;
    if (!ours) {
        return ARCHIVE_NOT_WAV;
    }
    // A header of this format at another rate gets its own result, apart from one that is not this
    // WAV at all.
    return found.sampleRate == rate ? ARCHIVE_OK : ARCHIVE_OTHER_RATE;
}
