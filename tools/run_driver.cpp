// Works the Harkwell window for the run command's demonstration and for the
// soak command, one step per run, the way a user would: it finds the window,
// sets its controls and posts the commands its buttons send.
//   run_driver start PATH   records at 44100 Hz into PATH (a Windows path)
//   run_driver readouts     waits for a level and prints the caption and read-outs
//   run_driver stop         stops the recording
//   run_driver close        closes the window
//   run_driver frame        prints the window's frame: LEFT TOP WIDTH HEIGHT
// Each step waits for the state it wants, with a generous bound, and exits
// with 1 if that never comes.
#include "window/controls.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr DWORD PATIENCE_MS = 120000;
const char WINDOW_CAPTION[] = "Harkwell";
const char MESSAGE_CAPTION[] = "H A R K";

struct Search {
    const char* caption;
    HWND found;
};

// Matches the start of the caption, which may carry a note after the name.
BOOL CALLBACK MatchWindow(HWND window, LPARAM lParam) {
    Search* search = reinterpret_cast<Search*>(lParam);
    char caption[128] = "";
    GetWindowTextA(window, caption, sizeof caption);
    if (IsWindowVisible(window) &&
        strncmp(caption, search->caption, strlen(search->caption)) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindCaption(const char* caption) {
    Search search = {caption, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

template <typename Condition>
bool WaitFor(Condition condition) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > PATIENCE_MS) {
            return false;
        }
        Sleep(50);
    }
    return true;
}

// The run command shows the window in a virtual desktop named Harkwell
// (wine-run's HARKWELL_DESKTOP), where only that desktop's own threads find
// it; the desktop may come up after this program has started.
HWND FindRecorder() {
    static HDESK desktop = nullptr;
    if (desktop == nullptr && (desktop = OpenDesktopA("Harkwell", 0, FALSE, GENERIC_ALL))) {
        SetThreadDesktop(desktop);
    }
    return FindCaption(WINDOW_CAPTION);
}

HWND gWindow;
char gText[300];

const char* Text(int id) {
    gText[0] = '\0';
    GetDlgItemTextA(gWindow, id, gText, sizeof gText);
    return gText;
}

bool Enabled(int id) {
    return IsWindowEnabled(GetDlgItem(gWindow, id)) != FALSE;
}

// Posted, not sent: a command may open a modal message box.
void Press(HWND window, int id) {
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

// Prints the message box the program shows, if any, and dismisses it.
int ReportMessage() {
    HWND box = FindCaption(MESSAGE_CAPTION);
    if (box == nullptr) {
        fprintf(stderr, "run_driver: the window did not do as asked\n");
        return 1;
    }
    char text[1024] = "";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    fprintf(stderr, "Harkwell says: %s\n", text);
    Press(box, IDOK);
    return 1;
}

int StartRecording(const char* path) {
    SetDlgItemTextA(gWindow, ID_FILE_NAME, path);
    SendDlgItemMessageA(gWindow, ID_RATE_LIST, CB_SETCURSEL, 0, 0); // 44100 Hz
    Press(gWindow, ID_START);
    WaitFor([] { return Enabled(ID_STOP) || FindCaption(MESSAGE_CAPTION); });
    return Enabled(ID_STOP) ? 0 : ReportMessage();
}

// The first block handled replaces "Static" with a level.
int PrintReadOuts(const char*) {
    if (!WaitFor([] {
            const char* level = Text(ID_LEFT_LEVEL);
            return strcmp(level, "Static") != 0 && level[0] != '\0';
        })) {
        return ReportMessage();
    }
    GetWindowTextA(gWindow, gText, sizeof gText);
    printf("caption \"%s\"", gText);
    const int ids[] = {ID_LEFT_LEVEL, ID_RIGHT_LEVEL, ID_LEFT_CLIPS, ID_RIGHT_CLIPS, ID_ELAPSED};
    const char* const names[] = {"left", "right", "left clipped", "right clipped", "elapsed"};
    for (int n = 0; n < 5; n++) {
        printf(", %s: %s", names[n], Text(ids[n]));
    }
    printf("\n");
    return 0;
}

// Stop's last step clears the left level, once the archive is saved and
// closed; the caption tells of the save meanwhile.
int StopRecording(const char*) {
    Press(gWindow, ID_STOP);
    const bool stopped = WaitFor([] {
        GetWindowTextA(gWindow, gText, sizeof gText);
        return Enabled(ID_START) && Text(ID_LEFT_LEVEL)[0] == 0 && !strstr(gText, "saving, ");
    });
    return stopped && !FindCaption(MESSAGE_CAPTION) ? 0 : ReportMessage();
}

int CloseWindow(const char*) {
    Press(gWindow, IDCANCEL);
    return WaitFor([] { return !IsWindow(gWindow); }) ? 0 : 1;
}

int PrintFrame(const char*) {
    RECT frame;
    GetWindowRect(gWindow, &frame);
    printf("%ld %ld %ld %ld\n", frame.left, frame.top, frame.right - frame.left,
           frame.bottom - frame.top);
    return 0;
}

struct Step {
    const char* name;
    bool takesPath;
    int (*run)(const char* path);
};

const Step STEPS[] = {
    {"start", true, StartRecording}, {"readouts", false, PrintReadOuts},
    {"stop", false, StopRecording},  {"close", false, CloseWindow},
    {"frame", false, PrintFrame},
};

} // namespace

int main(int argc, char** argv) {
    const Step* step = nullptr;
    for (const Step& each : STEPS) {
        if (argc == (each.takesPath ? 3 : 2) && strcmp(argv[1], each.name) == 0) {
            step = &each;
        }
    }
    // Known before the wait for the window, so a wrong call ends at once.
    if (step == nullptr) {
        fprintf(stderr, "usage: run_driver start PATH | readouts | stop | close | frame\n");
        return 2;
    }
    if (!WaitFor([] { return (gWindow = FindRecorder()) != nullptr; })) {
        fprintf(stderr, "run_driver: no Harkwell window\n");
        return 1;
    }
    return step->run(argv[argc - 1]);
}
