// Finding the chosen input device again by its name after WinMM has numbered
// its devices afresh.
#include "capture/device_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

namespace {

DeviceList ListOf(std::initializer_list<const char*> names) {
    DeviceList list = {};
    for (const char* name : names) {
        strcpy(list.names[list.count++], name);
    }
    return list;
}

const char* const MIC = "\xd0\x9c\xd0\xb8\xd0\xba\xd1\x80\xd0\xbe\xd1\x84\xd0\xbe\xd0\xbd (USB)";

// A device chosen in one list, looked for in the next: where it now stands,
// or absent. Two devices of one name are told apart by their order.
TEST(FindDevice, ChoiceFoundAgainInTheNewNumbering) {
    struct {
        DeviceList before;
        int chosen;
        DeviceList after;
        int found;
    } cases[] = {
        {ListOf({"Line In", MIC}), 1, ListOf({"Line In", MIC}), 1},
        // A device plugged in ahead of it, and one taken out.
        {ListOf({"Line In", MIC}), 1, ListOf({"Headset", "Line In", MIC}), 2},
        {ListOf({"Line In", MIC}), 1, ListOf({MIC}), 0},
        {ListOf({"Line In", MIC}), 1, ListOf({"Line In"}), DEVICE_ABSENT},
        {ListOf({"Line In", MIC}), 0, ListOf({}), DEVICE_ABSENT},
        // Names are compared exactly: case and a prefix matter.
        {ListOf({"USB Audio"}), 0, ListOf({"usb audio", "USB Audio 2", "USB Audio"}), 2},
        // Two of one make: the second stays the second, wherever they stand.
        {ListOf({"USB Audio", "USB Audio"}), 1, ListOf({"Line In", "USB Audio", "USB Audio"}), 2},
        {ListOf({"USB Audio", "Line In", "USB Audio"}), 0, ListOf({"USB Audio", "USB Audio"}), 0},
        // One of the two gone: the first is still there, the second is not.
        {ListOf({"USB Audio", "USB Audio"}), 1, ListOf({"USB Audio"}), DEVICE_ABSENT},
        {ListOf({"USB Audio", "USB Audio"}), 0, ListOf({"USB Audio"}), 0},
        // Nothing chosen is never found.
        {ListOf({}), -1, ListOf({"Line In"}), DEVICE_ABSENT},
        {ListOf({"Line In"}), 3, ListOf({"Line In"}), DEVICE_ABSENT},
    };
    for (const auto& c : cases) {
        const DeviceChoice choice = ChoiceAt(c.before, c.chosen);
        EXPECT_EQ(FindDevice(c.after, choice), c.found)
            << "entry " << c.chosen << " \"" << choice.name << "\" #" << choice.occurrence;
    }
}

TEST(FormatAbsentDevice, NamesTheDeviceOrSaysThereIsNone) {
    const DeviceList list = ListOf({MIC});
    EXPECT_STREQ(
        FormatAbsentDevice(ChoiceAt(list, 0)),
        "The input device \"\xd0\x9c\xd0\xb8\xd0\xba\xd1\x80\xd0\xbe\xd1\x84\xd0\xbe\xd0\xbd"
        " (USB)\" is not connected.");
    EXPECT_STREQ(FormatAbsentDevice(ChoiceAt(list, -1)), "No input device is connected.");
    // The longest name WinMM gives, 31 characters of three bytes each, whole.
    DeviceList longest = {};
    longest.count = 1;
    for (int n = 0; n < 31; n++) {
        strcat(longest.names[0], "\xe2\x80\x94");
    }
    const std::string text = FormatAbsentDevice(ChoiceAt(longest, 0));
    EXPECT_NE(text.find(longest.names[0]), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 19), "\" is not connected.");
}

} // namespace
