// Records through the real harkwell.exe, which must be running, for a given
// number of minutes and reports the blocks handled and the caption's word on
// gaps. The program is left running, for its processor time to be read.
//   soak MINUTES ARCHIVE
#include "recorder/recorder.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One block of 32768 frames at 44100 Hz lasts 32768 * 1000 / 44100, about 743.04 ms.
constexpr double BLOCK_PERIOD_MS = 32768 * 1000.0 / 44100;

HWND gWindow;

// Enumeration stops, by returning FALSE, at the first visible window whose caption is exactly
// "Harkwell".
BOOL CALLBACK FindRecorder(HWND window, LPARAM) {
    char caption[64] = "";
    GetWindowTextA(window, caption, sizeof caption);
    if (IsWindowVisible(window) && strcmp(caption, "Harkwell") == 0) {
        gWindow = window;
        return FALSE;
    }
    return TRUE;
}

bool Enabled(int id) {
    return IsWindowEnabled(GetDlgItem(gWindow, id)) != FALSE;
}

void Press(int id) {
    PostMessageA(gWindow, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(gWindow, id)));
}

// Polls every 10 ms, up to 6000 times, about a minute, until Stop is enabled and Start disabled
// for recording, or the reverse after it.
bool WaitForButtons(bool recording) {
    for (int wait = 0; wait < 6000; wait++) {
        if (Enabled(ID_STOP) == recording && Enabled(ID_START) != recording) {
            return true;
        }
        Sleep(10);
    }
    return false;
}

uint64_t FileLength(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) {
        return 0;
    }
    return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: soak MINUTES ARCHIVE\n");
        return 2;
    }
    const double minutes = atof(argv[1]);
    const char* path = argv[2];
    // Up to 600 tries 100 ms apart, about a minute, for the program to show its window.
    for (int wait = 0; wait < 600 && !gWindow; wait++) {
        EnumWindows(FindRecorder, 0);
        Sleep(100);
    }
    if (!gWindow) {
        fprintf(stderr, "soak: no Harkwell window\n");
        return 1;
    }
    // A count of zero or less, or one atof cannot read, which gives 0, only waits for the window.
    if (minutes <= 0) {
        return 0; // only waited for the window
    }
    // The old archive is deleted so the length measured is this recording's own; the first rate in
    // the list is chosen, which the report takes as 44100 Hz.
    DeleteFileA(path);
    SetDlgItemTextA(gWindow, ID_FILE_NAME, path);
    SendDlgItemMessageA(gWindow, ID_RATE_LIST, CB_SETCURSEL, 0, 0);
    const DWORD started = GetTickCount();
    Press(ID_START);
    if (!WaitForButtons(true)) {
        fprintf(stderr, "soak: the recording did not start\n");
        return 1;
    }
    Sleep(static_cast<DWORD>(minutes * 60000));
    // The caption is read before Stop, while it still tells the recording's state.
    char caption[128] = "";
    GetWindowTextA(gWindow, caption, sizeof caption);
    Press(ID_STOP);
    WaitForButtons(false);
    const double seconds = (GetTickCount() - started) / 1000.0;

    const uint64_t length = FileLength(path);
    // A 44-byte header, then 131072-byte blocks: 1310764 bytes gives (1310764 - 44) / 131072 = 10
    // blocks.
    const uint64_t blocks = length > 44 ? (length - 44) / 131072 : 0;
    printf("recorded            %.1f s at 44100 Hz\n", seconds);
    // Real-time factor: 10 blocks of about 743 ms handled in 7.43 s gives 1.0.
    printf("blocks handled      %llu (%.1f a second, %.1f x real time)\n",
           static_cast<unsigned long long>(blocks), blocks / seconds,
           blocks * BLOCK_PERIOD_MS / 1000 / seconds);
    printf("caption             %s\n", caption);
    // A remainder is noted when the length is not exactly the header plus whole blocks.
    printf("archive             %llu bytes = 44 + %llu x 131072%s\n",
           static_cast<unsigned long long>(length), static_cast<unsigned long long>(blocks),
           length == 44 + blocks * 131072 ? "" : " and a remainder");
    return 0;
}
