// Holding up threads of the recorder's process from outside it, as a
// program that stops answering or a driver that stalls would.
#pragma once

#include <windows.h>

#include <vector>

// Suspends the thread `window` of `process`, or every other thread of it
// when `windowThread` is false; the handles go to `held`. False when no
// thread could be held where it stands for a hold-up alone.
bool HoldThreads(DWORD process, DWORD window, bool windowThread, std::vector<HANDLE>& held);
// Resumes the threads held and closes their handles.
void LetThreadsGo(std::vector<HANDLE>& held);
