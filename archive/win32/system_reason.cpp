// The system's words for an error, as the user's Windows gives them.
#include "archive/file_calls.h"

#include <windows.h>

#include <iterator>

namespace {

// The system's words, as it gives them.
WCHAR gReasonWide[1024];
// The text of SystemReason.
char gReason[3 * 1024];

} // namespace

const char* SystemReason(uint32_t error) {
    const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD length = 0;
    if (error != 0) {
        length = FormatMessageW(flags, nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                gReasonWide, static_cast<DWORD>(std::size(gReasonWide)), nullptr);
    }
    while (length > 0 && (gReasonWide[length - 1] == L'\r' || gReasonWide[length - 1] == L'\n')) {
        length--;
    }
    gReasonWide[length] = L'\0';
    if (WideCharToMultiByte(CP_UTF8, 0, gReasonWide, -1, gReason, sizeof gReason, nullptr,
                            nullptr) == 0) {
        gReason[0] = '\0';
    }
    return gReason;
}
