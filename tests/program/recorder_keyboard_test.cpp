// The real harkwell.exe worked from the keyboard alone, closed while it
// records, ended with the session, minimised, and read by a screen reader.
// Keys go through the system's input (SendInput), as a keyboard's do, so the
// dialog manager sees Shift and Alt held; the focus is read back through the
// window thread's state.
#include "recorder_driver.h"

#include <oleacc.h>

#include <utility>

namespace {

HWND Control(HWND window, int id) {
    return GetDlgItem(window, id);
}

// Tab and Shift+Tab go round the controls that take the focus, in order,
// skipping the disabled button; the mnemonics reach each one; Enter starts a
// recording from anywhere while idle, Space presses the focused button, and
// the focus never stays on a button that has just been disabled; Esc while
// idle closes the window.
TEST_F(Recorder, KeyboardWorksTheWindow) {
    const std::string path = TestPath("keyboard.wav");
    SetUpRecording(path, 0);
    const HWND device = Control(window_, ID_DEVICE_LIST), file = Control(window_, ID_FILE_NAME),
               rate = Control(window_, ID_RATE_LIST), start = Control(window_, ID_START),
               stop = Control(window_, ID_STOP);
    ASSERT_TRUE(WaitFor([&] { return Focus() == device; }));
    EXPECT_EQ(SendMessageA(window_, WM_QUERYUISTATE, 0, 0) & (UISF_HIDEFOCUS | UISF_HIDEACCEL), 0)
        << "focus and mnemonics are shown";
    EXPECT_EQ(LOWORD(SendMessageA(window_, DM_GETDEFID, 0, 0)), ID_START);

    for (const auto& [held, order] : {
             std::pair<std::initializer_list<WORD>, std::vector<HWND>>{{},
                                                                       {file, rate, start, device}},
             {{VK_SHIFT}, {start, rate, file, device}},
         }) {
        for (HWND next : order) {
            PressKey(VK_TAB, held);
            ASSERT_TRUE(WaitFor([&] { return Focus() == next; }))
                << "after " << GetDlgCtrlID(Focus()) << " expected " << GetDlgCtrlID(next);
        }
    }
    for (const auto& [letter, target] :
         {std::pair<WORD, HWND>{'F', file}, {'R', rate}, {'I', device}}) {
        PressKey(letter, {VK_MENU});
        ASSERT_TRUE(WaitFor([&] { return Focus() == target; })) << "Alt+" << char(letter);
    }

    // Enter in the file field starts; the focus stays where it was.
    PressKey('F', {VK_MENU});
    ASSERT_TRUE(WaitFor([&] { return Focus() == file; }));
    PressKey(VK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return Recording(); }));
    EXPECT_EQ(Focus(), file);
    // Alt+T presses Stop.
    PressKey('T', {VK_MENU});
    ASSERT_TRUE(WaitFor([&] { return Stopped(); }));

    // Space on Start: the focus moves to Stop, and Space there stops.
    PressKey('S', {VK_MENU});
    ASSERT_TRUE(WaitFor([&] { return Recording(); }));
    PressKey(VK_TAB, {VK_SHIFT});
    ASSERT_TRUE(WaitFor([&] { return Focus() == rate; }));
    PressKey(VK_TAB);
    ASSERT_TRUE(WaitFor([&] { return Focus() == stop; })) << "Start is disabled, Stop is next";
    PressKey(VK_SPACE);
    ASSERT_TRUE(WaitFor([&] { return Idle() && Focus() == start; }));
    PressKey(VK_SPACE);
    ASSERT_TRUE(WaitFor([&] { return Recording() && Focus() == stop; }));
    // A block shown, so that Stop's clearing of the left level marks its end.
    ASSERT_TRUE(WaitFor([&] { return !Text(ID_LEFT_LEVEL).empty(); }));
    PressKey(VK_SPACE);
    ASSERT_TRUE(WaitFor([&] { return Stopped() && Focus() == start; }));
    ExpectTrueArchive(path, 44100);

    PressKey(VK_ESCAPE);
    EXPECT_EQ(WaitForSingleObject(process_, PATIENCE_MS), WAIT_OBJECT_0);
    EXPECT_EQ(Find("H A R K"), nullptr);
}

// Every way of closing asks first while recording; the recording goes on,
// block by block, while the question is up and after No; Yes stops it with
// a true header and ends the program.
TEST_F(Recorder, CloseWhileRecordingAsksFirst) {
    const std::string path = TestPath("asked.wav");
    SetUpRecording(path, 0);
    ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, 1));
    const std::function<void()> ways[] = {
        [&] { PressKey(VK_ESCAPE); },
        // The close box.
        [&] { PostMessageA(window_, WM_SYSCOMMAND, SC_CLOSE, 0); },
        // From the file field: Wine's combo boxes keep Alt+F4 from the window.
        [&] {
            PressKey('F', {VK_MENU});
            ASSERT_TRUE(WaitFor([&] { return Focus() == Control(window_, ID_FILE_NAME); }));
            PressKey(VK_F4, {VK_MENU});
        },
    };
    for (size_t way = 0; way < std::size(ways); way++) {
        ways[way]();
        ASSERT_TRUE(WaitFor([&] { return Find("H A R K") != nullptr; })) << "way " << way;
        const uint64_t asked = FileLength(path);
        ASSERT_TRUE(WaitFor([&] { return FileLength(path) >= asked + 2 * BLOCK; }));
        const bool last = way + 1 == std::size(ways);
        EXPECT_EQ(TakeMessage(last ? IDYES : IDNO),
                  "Harkwell is recording. Stop the recording and close?");
        if (!last) {
            EXPECT_TRUE(Recording());
            EXPECT_EQ(WaitForSingleObject(process_, 0), static_cast<DWORD>(WAIT_TIMEOUT));
        }
    }
    ASSERT_EQ(WaitForSingleObject(process_, PATIENCE_MS), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(process_, &code);
    EXPECT_EQ(code, 0u);
    const uint32_t frames = ExpectTrueArchive(path, 44100);
    EXPECT_GE(frames, 7 * FRAMES_PER_BLOCK);
    ExpectReadBack(path, 44100, frames);
}

// Log-off or shut-down: nothing is asked, and by the time the end of the
// session has been delivered the archive is whole with a true header, for
// Windows may end the process at once.
TEST_F(Recorder, EndOfSessionFinalisesWithoutAsking) {
    const std::string path = TestPath("session.wav");
    SetUpRecording(path, 2);
    ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, 2));
    DWORD_PTR allowed = 0;
    ASSERT_TRUE(SendMessageTimeoutA(window_, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                    SMTO_ABORTIFHUNG, PATIENCE_MS, &allowed));
    EXPECT_TRUE(allowed);
    EXPECT_TRUE(Recording()) << "a query only asks";
    DWORD_PTR ignored = 0;
    ASSERT_TRUE(SendMessageTimeoutA(window_, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF,
                                    SMTO_ABORTIFHUNG, PATIENCE_MS, &ignored));
    const uint64_t length = FileLength(path);
    EXPECT_EQ(HeaderOf(path).dataSize, length - 44);
    EXPECT_EQ(Find("H A R K"), nullptr);
    TerminateProcess(process_, 9);
    WaitForSingleObject(process_, PATIENCE_MS);
    EXPECT_EQ(FileLength(path), length);
    ExpectReadBack(path, 22050, ExpectTrueArchive(path, 22050));
}

// Minimised, the window records on and its caption, which the taskbar shows,
// still carries the stall alarm.
TEST_F(Recorder, MinimisedWindowCarriesTheAlarm) {
    EXPECT_TRUE(GetWindowLongA(window_, GWL_STYLE) & WS_MINIMIZEBOX);
    const std::string path = TestPath("minimised.wav");
    SetUpRecording(path, 0);
    ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, 1));
    PostMessageA(window_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitFor([&] { return IsIconic(window_) != FALSE; }));
    const uint64_t minimised = FileLength(path);
    ASSERT_TRUE(WaitFor([&] { return FileLength(path) >= minimised + 2 * BLOCK; }));
    SuspendThreads(false);
    EXPECT_NE(WaitForCaption("Harkwell - no audio for "), "");
    EXPECT_TRUE(IsIconic(window_));
    ResumeThreads();
    PostMessageA(window_, WM_SYSCOMMAND, SC_RESTORE, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsIconic(window_); }));
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    EXPECT_EQ(CloseAndWait(), 0u);
}

std::string AccessibleName(HWND control) {
    IAccessible* accessible = nullptr;
    if (AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&accessible)) != S_OK) {
        return "(no accessible object)";
    }
    VARIANT self = {};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    std::string text = "(no name)";
    if (accessible->get_accName(self, &name) == S_OK && name != nullptr) {
        char bytes[256] = "";
        WideCharToMultiByte(CP_UTF8, 0, name, -1, bytes, sizeof bytes, nullptr, nullptr);
        text = bytes;
        SysFreeString(name);
    }
    accessible->Release();
    return text;
}

// The text of the window just before this one in the dialog's order, with its
// mnemonic marker taken out, as Windows reads a label.
std::string LabelBefore(HWND control) {
    HWND label = GetWindow(control, GW_HWNDPREV);
    char text[64] = "";
    GetWindowTextA(label, text, sizeof text);
    std::string name;
    for (const char* c = text; *c; c++) {
        if (*c != '&') {
            name += *c;
        }
    }
    return name;
}

// A screen reader names each control the way Windows derives names: a list
// or a field by the label just before it, a button by its own text. Every
// read-out, which a screen reader reads by its own text, has a label just
// before it saying what it measures. Asked of the running program through
// MSAA; Wine derives names from labels for edit boxes but not yet for combo
// boxes, so for those the structure is what is checked.
TEST_F(Recorder, ScreenReaderNamesEveryControl) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    for (const auto& [id, label] : std::initializer_list<std::pair<int, const char*>>{
             {ID_DEVICE_LIST, "Input"},
             {ID_FILE_NAME, "File"},
             {ID_RATE_LIST, "Rate"},
             {ID_LEFT_LEVEL, "Left level"},
             {ID_LEFT_CLIPS, "Left clipping"},
             {ID_RIGHT_LEVEL, "Right level"},
             {ID_RIGHT_CLIPS, "Right clipping"},
             {ID_ELAPSED, "Length"},
         }) {
        EXPECT_EQ(LabelBefore(Control(window_, id)), label) << id;
    }
    for (const auto& [id, name] : std::initializer_list<std::pair<int, const char*>>{
             {ID_FILE_NAME, "File"},
             {ID_START, "Start"},
             {ID_STOP, "Stop"},
             {ID_ELAPSED, "Static"},
         }) {
        EXPECT_EQ(AccessibleName(Control(window_, id)), name) << id;
    }
    CoUninitialize();
    EXPECT_EQ(CloseAndWait(), 0u);
}

} // namespace
