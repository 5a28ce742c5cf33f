/*
 * Converts between the program's UTF-8 texts and the UTF-16 that controls, lists, captions and
 * message boxes take, through one shared buffer that each call overwrites, so a returned pointer
 * lasts only until the next conversion.
 */
#include "window_text.h"

#include <iterator>

namespace {

// A text in UTF-16, with room for a whole typed name and the words of the
// message that shows it.
WCHAR gWide[FIELD_UNITS + 1024];

const WCHAR* Wide(const char* text) {
    // A text that fails to convert, such as one too long for the buffer, is shown empty rather
    // than cut short.
    if (MultiByteToWideChar(CP_UTF8, 0, text, -1, gWide, static_cast<int>(std::size(gWide))) == 0) {
        gWide[0] = L'\0';
    }
    return gWide;
}

void ToUtf8(const WCHAR* wide, char* text, uint32_t size) {
    // A text longer than `size` bytes comes back empty, not truncated.
    if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, static_cast<int>(size), nullptr, nullptr) ==
        0) {
        text[0] = '\0';
    }
}

} // namespace

void ShowItemText(HWND window, int id, const char* text) {
    SetDlgItemTextW(window, id, Wide(text));
}

void AddListText(HWND window, int id, const char* text) {
    SendDlgItemMessageW(window, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(text)));
}

void ReadItemText(HWND window, int id, char* text, uint32_t size) {
    GetDlgItemTextW(window, id, gWide, static_cast<int>(std::size(gWide)));
    ToUtf8(gWide, text, size);
}

void ShowWindowText(HWND window, const char* text) {
    SetWindowTextW(window, Wide(text));
}

int ShowMessage(HWND window, const char* text, UINT type) {
    return MessageBoxW(window, Wide(text), L"H A R K", type);
}
