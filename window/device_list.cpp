#include "device_list.h"

#include "capture/win32/capture.h"
#include "controls.h"
#include "window_text.h"

#include <cstring>

namespace {

// What the list shows, entry for entry.
DeviceList gShown;
// The device last chosen in it, kept while it is absent.
DeviceChoice gChosen;

LRESULT Selected(HWND window) {
    return SendDlgItemMessageW(window, ID_DEVICE_LIST, CB_GETCURSEL, 0, 0);
}

void Remember(HWND window) {
    const LRESULT selected = Selected(window);
    if (selected >= 0 && selected < gShown.count) {
        gChosen = ChoiceAt(gShown, static_cast<int>(selected));
    }
}

} // namespace

void ListDevices(HWND window) {
    Remember(window);
    ReadDeviceNames(gShown);
    SendDlgItemMessageW(window, ID_DEVICE_LIST, CB_RESETCONTENT, 0, 0);
    for (int n = 0; n < gShown.count; n++) {
        AddListText(window, ID_DEVICE_LIST, gShown.names[n]);
    }
    const int position = gChosen.name[0] != '\0' ? FindDevice(gShown, gChosen)
                         : gShown.count > 0      ? 0
                                                 : DEVICE_ABSENT;
    SendDlgItemMessageW(window, ID_DEVICE_LIST, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
}

DeviceChoice ChosenDevice(HWND window) {
    if (Selected(window) < 0 && gChosen.name[0] == '\0') {
        // Nothing was there to choose: perhaps there is now.
        ListDevices(window);
    }
    Remember(window);
    return gChosen;
}

TypedNameMatch ChooseDevice(HWND window, const char* typed) {
    ReadDeviceNames(gShown);
    char name[DEVICE_NAME_SIZE];
    const TypedNameMatch match = MatchTypedName(gShown, typed, name);
    if (match == TYPED_NAME_AMBIGUOUS) {
        return match;
    }
    // Nothing selected, so that listing keeps this choice, not the selection's.
    SendDlgItemMessageW(window, ID_DEVICE_LIST, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    gChosen = {};
    strcpy(gChosen.name, name);
    ListDevices(window);
    return match;
}

const char* LongNameRefusal(const char* typed, TypedNameMatch match) {
    return FormatLongNameRefusal(gShown, typed, match);
}
