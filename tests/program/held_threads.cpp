// Wine runs the window system in the program's own process, under a lock of
// its own: a thread suspended inside one of its calls holds every thread that
// then posts to a window, the device's among them, where Windows, whose
// window system runs in its kernel, would hold no other. The wave functions
// too keep a lock the device's thread takes. (Seen under the 32-bit build:
// the window held inside NtUserCallHwndParam held the device with it, so that
// nothing was lost and no gap was seen; and once, held away from its wait for
// messages, it found its timer due before any block and took the device for
// lost.) So the window thread is held only where it waits for its messages,
// as a window held up between them is, and the other threads only outside
// the window system's calls or waiting in one; otherwise each goes on and
// the hold is tried again a moment later.
#include "held_threads.h"

#include <tlhelp32.h>

#include <cstdint>

namespace {

// The window system's calls are stubs of 16 bytes on x86, of 32 on x86-64.
constexpr uintptr_t STUB_BYTES = 4 * sizeof(void*);
// Attempts, a millisecond or so apart, before a hold is given up.
constexpr int HOLD_ATTEMPTS = 1000;

// Where a held thread stands: waiting for its messages, in another of the
// window system's calls, or elsewhere. The window system's library stands
// where it stands in this process, as Windows and Wine load their own
// libraries.
enum HeldAt { HELD_WAITING, HELD_IN_WINDOW_CALL, HELD_ELSEWHERE };

HeldAt HeldWhere(HANDLE thread) {
    static const HMODULE module = GetModuleHandleA("win32u.dll");
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_CONTROL;
    if (module == nullptr || !GetThreadContext(thread, &context)) {
        // Windows before 10 keeps the whole window system in its kernel; a
        // thread whose place cannot be read is held where it stands.
        return HELD_WAITING;
    }
    const auto base = reinterpret_cast<uintptr_t>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
#ifdef _WIN64
    const uintptr_t at = context.Rip;
#else
    const uintptr_t at = context.Eip;
#endif
    if (at < base || at - base >= nt->OptionalHeader.SizeOfImage) {
        return HELD_ELSEWHERE;
    }
    for (const char* wait : {"NtUserGetMessage", "NtUserMsgWaitForMultipleObjectsEx"}) {
        const auto stub = reinterpret_cast<uintptr_t>(GetProcAddress(module, wait));
        if (stub != 0 && at >= stub && at - stub < STUB_BYTES) {
            return HELD_WAITING;
        }
    }
    return HELD_IN_WINDOW_CALL;
}

void SuspendEach(DWORD process, DWORD window, bool windowThread, std::vector<HANDLE>& held) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 thread = {};
    thread.dwSize = sizeof thread;
    for (BOOL more = Thread32First(snapshot, &thread); more;
         more = Thread32Next(snapshot, &thread)) {
        if (thread.th32OwnerProcessID == process &&
            (thread.th32ThreadID == window) == windowThread) {
            HANDLE handle =
                OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, thread.th32ThreadID);
            if (handle != nullptr && SuspendThread(handle) != static_cast<DWORD>(-1)) {
                held.push_back(handle);
            } else if (handle != nullptr) {
                CloseHandle(handle);
            }
        }
    }
    CloseHandle(snapshot);
}

} // namespace

bool HoldThreads(DWORD process, DWORD window, bool windowThread, std::vector<HANDLE>& held) {
    for (int attempt = 0; attempt < HOLD_ATTEMPTS; attempt++) {
        SuspendEach(process, window, windowThread, held);
        bool standing = !held.empty();
        for (HANDLE thread : held) {
            const HeldAt at = HeldWhere(thread);
            standing = standing && (windowThread ? at == HELD_WAITING : at != HELD_IN_WINDOW_CALL);
        }
        if (standing) {
            return true;
        }
        LetThreadsGo(held);
        Sleep(1);
    }
    return false;
}

void LetThreadsGo(std::vector<HANDLE>& held) {
    for (HANDLE thread : held) {
        ResumeThread(thread);
        CloseHandle(thread);
    }
    held.clear();
}
