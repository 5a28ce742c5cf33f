// Texts between the program and the window: UTF-8 inside the program, UTF-16
// at every call that shows or reads one, so that every script shows and is
// read as it is, on every Windows.
#pragma once

#include <windows.h>

#include <cstdint>

// The most an edit control lets a user type (its own limit), and that text in
// UTF-8 with its terminator.
constexpr uint32_t FIELD_UNITS = 32767;
constexpr uint32_t FIELD_SIZE = FIELD_UNITS * 3 + 1;

void ShowItemText(HWND window, int id, const char* text);
// Adds an entry to the end of an unsorted list.
void AddListText(HWND window, int id, const char* text);
// The control's text, whole if it fits in `size` bytes.
void ReadItemText(HWND window, int id, char* text, uint32_t size);
void ShowWindowText(HWND window, const char* text);
// A message box with the caption of all the program's messages; the button pressed.
int ShowMessage(HWND window, const char* text, UINT type);
