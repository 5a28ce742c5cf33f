// Drives the real harkwell.exe the way a user does: it finds the window,
// reads and sets its controls, and posts the commands its buttons send.
// Every wait polls for the state it wants, with a generous bound.
#pragma once

#include "window/controls.h"
#include "tests/windows/test_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

constexpr DWORD PATIENCE_MS = 120000;

bool WaitFor(const std::function<bool()>& condition);

// Where the program remembers the choices a recording was started with, for
// the user.
constexpr wchar_t SETTINGS_KEY[] = L"Software\\Harkwell";
// Forgets them, as for a user who has never recorded.
void ForgetChoices();

// Starts harkwell.exe for each test and ends it after.
// A WAV on this PC's disk where audio waits for an archive whose name
// begins with `stem`, or "" if there is none.
std::string WaitingFile(const std::string& stem);

class Recorder : public testing::Test {
  protected:
    HANDLE process_ = nullptr;
    HWND window_ = nullptr;

    void SetUp() override;
    void TearDown() override;

    // Starts harkwell.exe with these arguments, as they stand on a command
    // line (SetUp starts it with none, and waits for its window), at a
    // priority class of its own if given. What an earlier test's recording
    // left remembered is forgotten first: the program opens as on a first
    // run, unless a test running meanwhile starts a recording, so a test that
    // needs the window as it first opens runs alone.
    void Launch(const std::string& arguments, DWORD priority = 0);
    // Closes the program started by SetUp and starts it again with its
    // folder for audio waiting (the user's local application data) in
    // `folder`: this PC's disk as the archive's.
    void RelaunchWithLocalData(const char* folder);

    // A visible top-level window of the program with this caption, or with
    // it and a note after " - ", or null.
    HWND Find(const char* caption);
    // Texts here are UTF-8, read from the window in UTF-16.
    std::string Text(int id);
    bool Enabled(int id);
    bool Idle();
    bool Recording();
    // Stop's last step is done: the archive is saved and finalised, and the
    // left level cleared.
    bool Stopped();
    std::vector<std::string> ListOf(int id);
    LRESULT Selection(int id);
    // Posted, not sent: a command may open a modal message box.
    void Press(int id);
    void SetUpRecording(const std::string& path, int rateEntry);
    // Records until the file holds at least `blocks` blocks more than it did.
    void RecordBlocks(const std::string& path, uint32_t blocks);
    // Presses Stop and waits for its last step.
    void StopRecording();
    // The text of the message box or question the program shows now, which
    // is then answered with this button (IDOK, or IDYES or IDNO).
    std::string TakeMessage(int button = IDOK);
    // Types the text into the file field, emptied first, as a keyboard
    // does: one WM_CHAR for each UTF-16 unit, a surrogate pair as two.
    void Type(const std::string& text);
    // Closes the window and returns the program's exit code.
    DWORD CloseAndWait();
    // The control that has the keyboard focus in the program's window.
    HWND Focus();
    // Presses a key as the keyboard does, through the system's input, with
    // these keys (VK_SHIFT, VK_MENU) held down; the window is made the
    // foreground window first, as a click on it would.
    void PressKey(WORD key, std::initializer_list<WORD> held = {});
    // The window as it first opens, with this many input devices listed.
    void ExpectFirstWindow(size_t devices);
    std::string Caption();
    // The caption as the window's own thread gives it, and how long that
    // took: a window that is held up answers late.
    std::string AskCaption(DWORD& took);
    // Waits for a caption that starts with `start` and returns it, or "".
    std::string WaitForCaption(const std::string& start);
    // Holds up the program's window thread (the device goes on filling the
    // ring), or every other thread (the device stops delivering, the window
    // runs on), until ResumeThreads; each where a hold-up alone stands
    // (held_threads.h).
    void SuspendThreads(bool windowThread);
    void ResumeThreads();

  private:
    std::vector<HANDLE> suspended_;
};

// Checks that the header agrees with the file and that it holds whole frames
// only; returns how many. A recording stores whole blocks, and at its end
// the part of a block the device had filled.
uint32_t ExpectTrueArchive(const std::string& path, uint32_t rate);
// Where the last write of a recording from frame `start` to frame `end` of
// the archive began: the position the elapsed time shows.
uint32_t LastWriteAt(uint32_t start, uint32_t end);
