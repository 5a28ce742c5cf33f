// The timeline's clock: the user's local time, with its offset from UTC.
#include "archive/timeline.h"

#include <windows.h>

LocalTime LocalTimeAt(uint64_t fileTime) {
    const FILETIME then = {static_cast<DWORD>(fileTime), static_cast<DWORD>(fileTime >> 32)};
    SYSTEMTIME utcTime;
    SYSTEMTIME local;
    if (!FileTimeToSystemTime(&then, &utcTime)) {
        // Past the last date the system reads (a damaged or foreign file's
        // time): told as the file time's own start, never as whatever the
        // stack held.
        return {1601, 1, 1, 0, 0, 0, 0};
    }
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utcTime, &local)) {
        local = utcTime;
    }
    // Both kept to the millisecond, so they differ by whole minutes.
    FILETIME localFile;
    SystemTimeToFileTime(&local, &localFile);
    ULARGE_INTEGER localTicks;
    localTicks.LowPart = localFile.dwLowDateTime;
    localTicks.HighPart = localFile.dwHighDateTime;
    const int64_t difference = static_cast<int64_t>(localTicks.QuadPart) -
                               static_cast<int64_t>(fileTime - fileTime % 10000);
    return {local.wYear,
            local.wMonth,
            local.wDay,
            local.wHour,
            local.wMinute,
            local.wSecond,
            static_cast<int32_t>(difference / 600000000)};
}

LocalTime LocalTimeAgo(uint32_t agoMs) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return LocalTimeAt((uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime) -
                       uint64_t{agoMs} * 10000);
}
