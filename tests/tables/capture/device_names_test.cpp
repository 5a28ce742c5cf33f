// Finding the chosen input device again by its name after WinMM has numbered
// its devices afresh.
#include "capture/device_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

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

// Only a device still playing keeps its handle to be closed again: a removed
// device's driver or handle that fails the close has nothing left to close,
// and keeping it would refuse every later open.
TEST(CloseResultOf, OnlyAStillPlayingDeviceIsHeld) {
    struct {
        const char* what;
        uint32_t code;
        CloseResult result;
    } cases[] = {
        {"closed", 0, CLOSE_DONE},
        {"still playing", WINMM_STILL_PLAYING, CLOSE_REFUSED},
        {"any error", 1, CLOSE_DONE},              // MMSYSERR_ERROR
        {"handle no longer valid", 5, CLOSE_DONE}, // MMSYSERR_INVALHANDLE
        {"driver gone", 6, CLOSE_DONE},            // MMSYSERR_NODRIVER
        {"out of memory", 7, CLOSE_DONE},          // MMSYSERR_NOMEM
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CloseResultOf(c.code), c.result) << c.what;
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

// A lost device is taken up again only once it is surely back: of two of one
// make, not while only its namesake is there; plugged in elsewhere, under
// Windows' numbered name, cut to 31 units like any name, when exactly one
// device could be it.
TEST(FindLostDevice, BackOnlyWhenItIsSurelyIt) {
    // 31 units: "Microphone (USB Audio Device w" cut from a longer name.
    const char* const CUT = "Microphone (USB Audio Device wi";
    const char* const CUT_NUMBERED = "Microphone (2- USB Audio Device";
    struct {
        const char* what;
        DeviceList before;
        int chosen;
        DeviceList after;
        int found;
        bool renamed;
    } cases[] = {
        {"back as it was", ListOf({"Line In", "Mic (USB)"}), 1, ListOf({"Mic (USB)"}), 0, false},
        {"still gone", ListOf({"Mic (USB)"}), 0, ListOf({"Line In"}), DEVICE_ABSENT, false},
        {"namesake alone", ListOf({"Mic (USB)", "Mic (USB)"}), 0, ListOf({"Mic (USB)"}),
         DEVICE_ABSENT, false},
        {"both again", ListOf({"Mic (USB)", "Mic (USB)"}), 1, ListOf({"Mic (USB)", "Mic (USB)"}), 1,
         false},
        {"another port", ListOf({"Microphone (USB Audio)"}), 0,
         ListOf({"Line In", "Microphone (2- USB Audio)"}), 1, true},
        {"back from a port", ListOf({"Microphone (3- USB Audio)"}), 0,
         ListOf({"Microphone (USB Audio)"}), 0, true},
        {"cut names", ListOf({CUT}), 0, ListOf({CUT_NUMBERED}), 0, true},
        {"two could be it", ListOf({"Microphone (USB Audio)"}), 0,
         ListOf({"Microphone (2- USB Audio)", "Microphone (3- USB Audio)"}), DEVICE_ABSENT, false},
        {"only alike", ListOf({"Microphone (USB Audio)"}), 0, ListOf({"Microphone (USB Audio 2)"}),
         DEVICE_ABSENT, false},
        {"namesake and one elsewhere", ListOf({"Mic (USB)", "Mic (USB)"}), 1,
         ListOf({"Mic (USB)", "Mic (2- USB)"}), 1, true},
    };
    for (const auto& c : cases) {
        bool renamed = !c.renamed;
        EXPECT_EQ(FindLostDevice(c.after, ChoiceAt(c.before, c.chosen), renamed), c.found)
            << c.what;
        EXPECT_EQ(renamed, c.renamed) << c.what;
    }
    // Awaited by a name given on the command line, with no list behind it.
    DeviceChoice awaited = {};
    strcpy(awaited.name, "Mic (USB)");
    bool renamed = true;
    EXPECT_EQ(FindLostDevice(ListOf({"Line In", "Mic (USB)"}), awaited, renamed), 1);
    EXPECT_FALSE(renamed);
}

// A name as Sound settings shows it is taken as WinMM names it, its first 31
// units (a character outside the Basic Multilingual Plane takes two, and is
// never cut in half), when that names one device.
TEST(MatchTypedName, LongNamesAsWinMmNamesThem) {
    const char* const LONG = "Microphone (Realtek High Definition Audio)";
    const char* const CUT = "Microphone (Realtek High Defini";
    const std::string emoji = std::string(30, 'x') + "\xF0\x9F\x8E\xA4 (USB)";
    struct {
        const char* what;
        DeviceList list;
        std::string typed;
        TypedNameMatch match;
        std::string name;
    } cases[] = {
        {"short, there", ListOf({"Line In"}), "Line In", TYPED_NAME_FOUND, "Line In"},
        {"short, absent", ListOf({"Line In"}), "Mic", TYPED_NAME_ABSENT, "Mic"},
        {"long, there", ListOf({"Line In", CUT}), LONG, TYPED_NAME_FOUND, CUT},
        {"long, absent", ListOf({"Line In"}), LONG, TYPED_NAME_ABSENT, CUT},
        {"long, two so named", ListOf({CUT, CUT}), LONG, TYPED_NAME_AMBIGUOUS, CUT},
        {"short, two so named", ListOf({"Mic", "Mic"}), "Mic", TYPED_NAME_FOUND, "Mic"},
        {"pair not cut", ListOf({}), emoji, TYPED_NAME_ABSENT, std::string(30, 'x')},
    };
    for (const auto& c : cases) {
        char name[DEVICE_NAME_SIZE] = "";
        EXPECT_EQ(MatchTypedName(c.list, c.typed.c_str(), name), c.match) << c.what;
        EXPECT_EQ(std::string(name), c.name) << c.what;
    }
}

TEST(FormatLongNameRefusal, NamesTheLimitAndTheDevices) {
    const char* const LONG = "Microphone (Realtek High Definition Audio)";
    EXPECT_STREQ(
        FormatLongNameRefusal(ListOf({"Line In", "Mic"}), LONG, TYPED_NAME_ABSENT),
        "Windows gives programs like Harkwell only the first 31 characters of a device's name, "
        "\"Microphone (Realtek High Defini\", and no input device connected has that name. The "
        "input devices connected are: \"Line In\", \"Mic\".");
    EXPECT_STREQ(FormatLongNameRefusal(ListOf({}), LONG, TYPED_NAME_ABSENT),
                 "Windows gives programs like Harkwell only the first 31 characters of a device's "
                 "name, \"Microphone (Realtek High Defini\", and no input device connected has "
                 "that name. No input device is connected.");
    const std::string ambiguous = FormatLongNameRefusal(
        ListOf({"Microphone (Realtek High Defini", "Microphone (Realtek High Defini"}), LONG,
        TYPED_NAME_AMBIGUOUS);
    EXPECT_NE(ambiguous.find("several input devices connected have that name"), std::string::npos)
        << ambiguous;
}

} // namespace
