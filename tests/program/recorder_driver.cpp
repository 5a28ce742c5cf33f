/*
 * Drives the running harkwell.exe from the test's own process. Find locates the program's windows
 * through EnumWindows by process id and caption, control texts are read as UTF-16 and returned as
 * UTF-8, and Press posts commands so that a modal box the program opens cannot block the test.
 * SetUp launches the program, with remembered choices forgotten, then waits for its main window.
 * TearDown lets any held threads go and then ends a program that is still running. Every wait
 * polls every 20 ms for up to PATIENCE_MS.
 */
#include "recorder_driver.h"

#include "held_threads.h"

#include <cstring>
#include <iterator>

namespace {

// What MatchWindow looks for and where it puts the first match; found stays null when no window
// matches.
struct Search {
    DWORD process;
    const char* caption;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM lParam) {
    Search* search = reinterpret_cast<Search*>(lParam);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char caption[64] = "";
    // A caption longer than the buffer is cut off, which still leaves its beginning to compare.
    GetWindowTextA(window, caption, sizeof caption);
    // The window may start with a note: audio waiting on this PC.
    const size_t length = strlen(search->caption);
    // A search for "Harkwell" matches "Harkwell" and "Harkwell - disk full in 33 min", but not
    // "Harkwells"; returning FALSE ends the enumeration at this window.
    if (process == search->process && IsWindowVisible(window) &&
        strncmp(caption, search->caption, length) == 0 &&
        (caption[length] == '\0' || strncmp(caption + length, " - ", 3) == 0)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

// The unsigned subtraction stays right when the tick count wraps. A condition that already holds
// returns at once, and a timeout returns false without checking the condition again.
bool WaitFor(const std::function<bool()>& condition) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > PATIENCE_MS) {
            return false;
        }
        Sleep(20);
    }
    return true;
}

void ForgetChoices() {
    RegDeleteKeyW(HKEY_CURRENT_USER, SETTINGS_KEY);
}

void Recorder::SetUp() {
    ASSERT_NO_FATAL_FAILURE(Launch(""));
    ASSERT_TRUE(WaitFor([&] { return (window_ = Find("Harkwell")) != nullptr; }));
}

void Recorder::Launch(const std::string& arguments, DWORD priority) {
    // Choices are forgotten before the start, so the program opens without the saved choices.
    ForgetChoices();
    process_ = StartProgramWith("harkwell.exe", arguments, priority);
    ASSERT_NE(process_, nullptr);
}

void Recorder::TearDown() {
    // Held threads are let go first, so that the program can be ended and the handles in
    // suspended_ are released whichever way the test ended.
    ResumeThreads();
    if (process_) {
        // A zero wait checks whether the program is still running; only then is it terminated,
        // with exit code 1.
        if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_, 1);
            WaitForSingleObject(process_, PATIENCE_MS);
        }
        CloseHandle(process_);
    }
}

std::string WaitingFile(const std::string& stem) {
    wchar_t folder[MAX_PATH];
    const DWORD units = GetEnvironmentVariableW(L"LOCALAPPDATA", folder, MAX_PATH);
    // An unset variable, or one too long for the buffer, gives "" as if nothing waited.
    if (units == 0 || units >= MAX_PATH) {
        return "";
    }
    const std::string pattern = Utf8(folder) + "\\Harkwell\\" + stem + "-*.wav";
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(Wide(pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return "";
    }
    // Only the first match that FindFirstFileW gives is returned.
    FindClose(search);
    return Utf8(folder) + "\\Harkwell\\" + Utf8(found.cFileName);
}

void Recorder::RelaunchWithLocalData(const char* folder) {
    EXPECT_EQ(CloseAndWait(), 0u);
    // Launch overwrites process_, so the old handle is closed here.
    CloseHandle(process_);
    char local[MAX_PATH] = "";
    GetEnvironmentVariableA("LOCALAPPDATA", local, MAX_PATH);
    // The variable is changed only around Launch and restored right after, so later launches use
    // the real folder.
    SetEnvironmentVariableA("LOCALAPPDATA", folder);
    Launch("");
    SetEnvironmentVariableA("LOCALAPPDATA", local);
    ASSERT_NE(process_, nullptr);
    ASSERT_TRUE(WaitFor([&] { return (window_ = Find("Harkwell")) != nullptr; }));
}

HWND Recorder::Find(const char* caption) {
    Search search = {GetProcessId(process_), caption, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string Recorder::Text(int id) {
    std::wstring text(32768, L'\0');
    // The string is cut down to the count of characters copied.
    text.resize(GetDlgItemTextW(window_, id, text.data(), static_cast<int>(text.size())));
    return Utf8(text);
}

bool Recorder::Enabled(int id) {
    return IsWindowEnabled(GetDlgItem(window_, id)) != FALSE;
}

// Idle and Recording both read false when Start and Stop are both enabled or both disabled.
bool Recorder::Idle() {
    return Enabled(ID_START) && !Enabled(ID_STOP);
}

bool Recorder::Stopped() {
    return Idle() && Text(ID_LEFT_LEVEL).empty() && Caption().find("saving, ") == std::string::npos;
}

bool Recorder::Recording() {
    return !Enabled(ID_START) && Enabled(ID_STOP);
}

// Read through the selection, since the list's own text messages do not
// cross processes intact; the selection is put back afterwards.
std::vector<std::string> Recorder::ListOf(int id) {
    std::vector<std::string> items;
    // A list with no selection gives CB_ERR, and setting that back leaves it with none.
    const LRESULT selected = Selection(id);
    const LRESULT count = SendDlgItemMessageA(window_, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; i++) {
        SendDlgItemMessageA(window_, id, CB_SETCURSEL, i, 0);
        items.push_back(Text(id));
    }
    SendDlgItemMessageA(window_, id, CB_SETCURSEL, selected, 0);
    return items;
}

LRESULT Recorder::Selection(int id) {
    return SendDlgItemMessageA(window_, id, CB_GETCURSEL, 0, 0);
}

void Recorder::Press(int id) {
    PostMessageA(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window_, id)));
}

void Recorder::SetUpRecording(const std::string& path, int rateEntry) {
    SetDlgItemTextW(window_, ID_FILE_NAME, Wide(path).c_str());
    // rateEntry indexes the rate list: 0 is 44100 and 4 is 8000.
    SendDlgItemMessageA(window_, ID_RATE_LIST, CB_SETCURSEL, rateEntry, 0);
}

void Recorder::RecordBlocks(const std::string& path, uint32_t blocks) {
    const uint64_t before = FileLength(path);
    Press(ID_START);
    // A message box means the start failed, and its text goes into the failure.
    ASSERT_TRUE(WaitFor([&] { return Recording() || Find("H A R K"); }));
    ASSERT_TRUE(Recording()) << "instead: " << TakeMessage();
    // A new file's audio starts after its 44-byte header. Three blocks on a new file therefore
    // wait for 44 + 3 * BLOCK bytes; an existing file is counted from its length.
    const uint64_t start = before ? before : 44;
    ASSERT_TRUE(WaitFor([&] { return FileLength(path) >= start + blocks * BLOCK; }));
}

void Recorder::StopRecording() {
    Press(ID_STOP);
    ASSERT_TRUE(WaitFor([&] { return Stopped(); }));
}

std::string Recorder::TakeMessage(int button) {
    HWND box = nullptr;
    if (!WaitFor([&] { return (box = Find("H A R K")) != nullptr; })) {
        // The placeholder text makes the caller's expectation on the text fail visibly.
        return "(no message box)";
    }
    std::wstring text(40000, L'\0');
    text.resize(GetDlgItemTextW(box, 0xFFFF, text.data(), static_cast<int>(text.size())));
    EXPECT_NE(GetDlgItem(box, button), nullptr) << "no such button in: " << Utf8(text);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
    // That box gone: another may follow it at once.
    WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); });
    return Utf8(text);
}

void Recorder::Type(const std::string& text) {
    HWND field = GetDlgItem(window_, ID_FILE_NAME);
    SetWindowTextW(field, L"");
    for (const wchar_t unit : Wide(text)) {
        PostMessageW(field, WM_CHAR, unit, 1);
    }
}

DWORD Recorder::CloseAndWait() {
    Press(IDCANCEL);
    EXPECT_EQ(WaitForSingleObject(process_, PATIENCE_MS), WAIT_OBJECT_0);
    // The 99 is kept if the exit code cannot be read.
    DWORD code = 99;
    GetExitCodeProcess(process_, &code);
    return code;
}

HWND Recorder::Focus() {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    // The focus is read from the program's GUI thread, because GetFocus only knows the calling
    // thread's queue.
    GetGUIThreadInfo(GetWindowThreadProcessId(window_, nullptr), &info);
    return info.hwndFocus;
}

void Recorder::PressKey(WORD key, std::initializer_list<WORD> held) {
    SetForegroundWindow(window_);
    std::vector<INPUT> inputs;
    auto add = [&](WORD code, DWORD flags) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = code;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(code, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = flags;
        inputs.push_back(input);
    };
    for (WORD code : held) {
        add(code, 0);
    }
    add(key, 0);
    add(key, KEYEVENTF_KEYUP);
    // Held keys are released in the reverse order from how they were pressed.
    for (auto code = std::rbegin(held); code != std::rend(held); ++code) {
        add(*code, KEYEVENTF_KEYUP);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void Recorder::ExpectFirstWindow(size_t devices) {
    EXPECT_EQ(ListOf(ID_DEVICE_LIST).size(), devices);
    EXPECT_EQ(Selection(ID_DEVICE_LIST), devices ? 0 : CB_ERR);
    EXPECT_EQ(ListOf(ID_RATE_LIST),
              (std::vector<std::string>{"44100", "32000", "22050", "11025", "8000"}));
    EXPECT_EQ(Selection(ID_RATE_LIST), 0);
    EXPECT_EQ(Text(ID_FILE_NAME), "c:\\archive\\output.wav");
    EXPECT_TRUE(Idle());
    for (int id : {ID_LEFT_LEVEL, ID_RIGHT_LEVEL, ID_LEFT_CLIPS, ID_RIGHT_CLIPS, ID_ELAPSED}) {
        // "Static" is these controls' text before the program sets any.
        EXPECT_EQ(Text(id), "Static") << id;
    }
}

std::string Recorder::Caption() {
    wchar_t caption[128] = L"";
    GetWindowTextW(window_, caption, 128);
    return Utf8(caption);
}

std::string Recorder::AskCaption(DWORD& took) {
    wchar_t text[128] = L"";
    DWORD_PTR copied = 0;
    const DWORD asked = GetTickCount();
    // SMTO_BLOCK waits for the window's thread to answer, for up to 60 s; took is measured around
    // the whole call.
    SendMessageTimeoutW(window_, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 60000,
                        &copied);
    took = GetTickCount() - asked;
    return Utf8(text);
}

std::string Recorder::WaitForCaption(const std::string& start) {
    std::string caption;
    WaitFor([&] { return (caption = Caption()).rfind(start, 0) == 0; });
    // A timeout gives "", never the last caption that was read.
    return caption.rfind(start, 0) == 0 ? caption : "";
}

void Recorder::SuspendThreads(bool windowThread) {
    EXPECT_TRUE(HoldThreads(GetProcessId(process_), GetWindowThreadProcessId(window_, nullptr),
                            windowThread, suspended_))
        << "no thread held";
}

void Recorder::ResumeThreads() {
    LetThreadsGo(suspended_);
}

// Rate 44100 expects a byteRate of 176400. The count returned is the number of whole frames after
// the 44-byte header.
uint32_t ExpectTrueArchive(const std::string& path, uint32_t rate) {
    const uint64_t length = FileLength(path);
    const WavHeader header = HeaderOf(path);
    EXPECT_GE(length, 44u);
    EXPECT_EQ((length - 44) % FRAME_BYTES, 0u);
    EXPECT_EQ(header.dataSize, length - 44);
    EXPECT_EQ(header.riffSize, length - 8);
    EXPECT_EQ(header.sampleRate, rate);
    EXPECT_EQ(header.byteRate, rate * 4);
    EXPECT_EQ(CheckWavHeader(header, rate), ARCHIVE_OK);
    return static_cast<uint32_t>((length - 44) / FRAME_BYTES);
}

// With F frames per block, start 0 and end 2F + 5 give 44 + FRAME_BYTES * 2F. An end of exactly F
// gives 44 + FRAME_BYTES * start, the start itself.
uint32_t LastWriteAt(uint32_t start, uint32_t end) {
    return 44 + FRAME_BYTES * (start + (end - start - 1) / FRAMES_PER_BLOCK * FRAMES_PER_BLOCK);
}
