/*
 * Keeps the window's device list in step with the devices named by WinMM, holding the user's
 * choice by name. Remember copies the list's selection into gChosen before each relisting, so
 * ListDevices can select it again wherever it now stands.
 */
#include "device_list.h"

#include "capture/capture.h"
#include "recorder.h"
#include "window_text.h"

namespace {

// What the list shows, entry for entry, and the device last chosen in it.
DeviceList gShown;
DeviceChoice gChosen;

LRESULT Selected(HWND window) {
    return SendDlgItemMessageW(window, ID_DEVICE_LIST, CB_GETCURSEL, 0, 0);
}

void Remember(HWND window) {
    const LRESULT selected = Selected(window);
    // With no selection the last choice is kept, so an absent device stays remembered.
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
    // With nothing chosen yet, the first entry is selected; an empty list gets DEVICE_ABSENT.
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
    // After a relisting this makes the newly selected first entry the choice.
    Remember(window);
    return gChosen;
}
