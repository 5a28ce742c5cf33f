#include "remembered_window.h"

#include "controls.h"
#include "device_list.h"
#include "recorder/options.h"
#include "recorder/remembered.h"
#include "window_text.h"

namespace {

// Per user, where small Windows programs keep their settings: the user may
// write there wherever harkwell.exe sits, and each user has choices of their own.
const wchar_t SETTINGS_KEY[] = L"Software\\Harkwell";
const wchar_t DEVICE_VALUE[] = L"Device";
const wchar_t RATE_VALUE[] = L"Rate";
const wchar_t FILE_VALUE[] = L"File";

// False in a run the command line set up, which remembers nothing.
bool gRemembering = true;
// The device's value as read, in room for the most Harkwell writes: the
// store hands over nothing larger.
unsigned char gStoredDevice[STORED_DEVICE_BYTES];
// The rate's value as read.
unsigned char gStoredRate[4];
// The file's value as read, in room for the most Harkwell writes.
unsigned char gStoredPath[STORED_PATH_BYTES];
// A text being written, in UTF-16.
wchar_t gSettingText[PATH_UNITS];

StoredValue ReadValue(HKEY key, const wchar_t* name, unsigned char* bytes, DWORD size) {
    DWORD type = REG_NONE;
    if (RegQueryValueExW(key, name, nullptr, &type, bytes, &size) != ERROR_SUCCESS) {
        return {STORED_NONE, bytes, 0};
    }
    const StoredKind kind = type == REG_SZ      ? STORED_TEXT
                            : type == REG_DWORD ? STORED_NUMBER
                                                : STORED_OTHER;
    return {kind, bytes, size};
}

void WriteText(HKEY key, const wchar_t* name, const char* text) {
    const int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, gSettingText, PATH_UNITS);
    if (units > 0) {
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(gSettingText),
                       static_cast<DWORD>(units * sizeof(wchar_t)));
    }
}

} // namespace

// A store that cannot be opened or read costs only the remembering: the
// window opens as on a first run, and nothing is said.
void ShowRememberedChoices(HWND window) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SETTINGS_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return;
    }
    const StoredValue device = ReadValue(key, DEVICE_VALUE, gStoredDevice, sizeof gStoredDevice);
    const StoredValue rate = ReadValue(key, RATE_VALUE, gStoredRate, sizeof gStoredRate);
    const StoredValue path = ReadValue(key, FILE_VALUE, gStoredPath, sizeof gStoredPath);
    RegCloseKey(key);
    const RememberedChoices choices = TakeStoredChoices(device, rate, path);
    // Chosen as the command line chooses a device: kept by its name while it
    // is absent, and chosen in the list once it is back.
    if (choices.device[0] != '\0') {
        ChooseDevice(window, choices.device);
    }
    if (choices.rate != 0) {
        SendDlgItemMessageW(window, ID_RATE_LIST, CB_SETCURSEL,
                            static_cast<WPARAM>(RateEntry(choices.rate)), 0);
    }
    if (choices.path[0] != '\0') {
        ShowItemText(window, ID_FILE_NAME, choices.path);
    }
}

void RememberNothing() {
    gRemembering = false;
}

// Nothing is said when the choices cannot be kept: the recording matters, and
// the next run only opens as on a first run.
void RememberChoices(const char* device, uint32_t rate, const char* path) {
    HKEY key = nullptr;
    if (!gRemembering || RegCreateKeyExW(HKEY_CURRENT_USER, SETTINGS_KEY, 0, nullptr, 0,
                                         KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return;
    }
    if (device[0] != '\0') {
        WriteText(key, DEVICE_VALUE, device);
    }
    const DWORD value = rate;
    RegSetValueExW(key, RATE_VALUE, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value);
    if (path[0] != '\0') {
        WriteText(key, FILE_VALUE, path);
    }
    RegCloseKey(key);
}
