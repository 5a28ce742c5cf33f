// The system's words for an error, as the user's Windows gives them.
#include "archive/file_calls.h"

#include <windows.h>

#include <iterator>

// Error 0 gives empty text without asking the system. The line breaks that FormatMessageW ends
// with are trimmed. A failed lookup gives empty text, and so does a UTF-8 conversion that fails or
// does not fit.
ReasonText SystemReason(uint32_t error) {
    const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    WCHAR wide[1024];
    DWORD length = 0;
    if (error != 0) {
        length = FormatMessageW(flags, nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                wide, static_cast<DWORD>(std::size(wide)), nullptr);
    }
    while (length > 0 && (wide[length - 1] == L'\r' || wide[length - 1] == L'\n')) {
        length--;
    }
    wide[length] = L'\0';
    ReasonText reason;
    if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, reason.text, sizeof reason.text, nullptr,
                            nullptr) == 0) {
        reason.text[0] = '\0';
    }
    return reason;
}
