// The remembered choices as read back from the store: what Harkwell wrote is
// taken whole, and anything it could not have written is left out, each
// choice on its own.
#include "recorder/remembered.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A stored text: the UTF-16 units, little-endian, with the terminator the
// store may or may not have kept, and any bytes after it.
std::vector<unsigned char> Units(const std::u16string& text, bool terminated = true) {
    std::vector<unsigned char> bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    if (terminated) {
        bytes.insert(bytes.end(), {0, 0});
    }
    return bytes;
}

std::vector<unsigned char> Number(uint32_t value) {
    return {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
            static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
}

StoredValue Value(StoredKind kind, const std::vector<unsigned char>& bytes) {
    return {kind, bytes.data(), static_cast<uint32_t>(bytes.size())};
}

const StoredValue NONE = {STORED_NONE, nullptr, 0};

// Each text as the device and as the file: what is taken, or "" when it is left out.
TEST(TakeStoredChoices, TextsAreTakenOnlyWhenHarkwellCouldHaveWrittenThem) {
    const std::u16string longestName(DEVICE_NAME_UNITS, u'n');
    const std::string longestNameText(DEVICE_NAME_UNITS, 'n');
    const std::u16string longestPath = u"c:\\" + std::u16string(PATH_UNITS - 4, u'p');
    const std::string longestPathText = "c:\\" + std::string(PATH_UNITS - 4, 'p');
    const std::string mic = "\xf0\x9f\x8e\x99";
    struct {
        const char* what;
        StoredKind kind;
        std::vector<unsigned char> bytes;
        std::string device; // as taken for the device
        std::string path;   // as taken for the file
    } cases[] = {
        {"plain", STORED_TEXT, Units(u"In: default"), "In: default", "In: default"},
        {"no terminator", STORED_TEXT, Units(u"Line In", false), "Line In", "Line In"},
        {"terminators after", STORED_TEXT, Units(std::u16string(u"Mic\0\0", 5)), "Mic", "Mic"},
        {"every plane", STORED_TEXT, Units(u"\u00fc\u0142 \u041f\u6587 \U0001F399"),
         "\xc3\xbc\xc5\x82 \xd0\x9f\xe6\x96\x87 " + mic,
         "\xc3\xbc\xc5\x82 \xd0\x9f\xe6\x96\x87 " + mic},
        {"empty", STORED_TEXT, Units(u""), "", ""},
        {"no bytes", STORED_TEXT, {}, "", ""},
        {"odd byte count", STORED_TEXT, {'M', 0, 'i'}, "", ""},
        {"more after the terminator", STORED_TEXT, Units(std::u16string(u"Mic\0x", 5)), "", ""},
        {"lone high surrogate", STORED_TEXT, Units(u"Mic \xD83C"), "", ""},
        {"lone low surrogate", STORED_TEXT, Units(u"\xDF99 Mic"), "", ""},
        {"reversed pair", STORED_TEXT, Units(u"\xDF99\xD83C"), "", ""},
        {"line break", STORED_TEXT, Units(u"c:\\a\r\nb.wav"), "", ""},
        {"tab", STORED_TEXT, Units(u"Line\tIn"), "", ""},
        {"delete", STORED_TEXT, Units(u"Line\x7fIn"), "", ""},
        {"not a text", STORED_OTHER, Units(u"Line In"), "", ""},
        {"a number", STORED_NUMBER, Number(44100), "", ""},
        {"absent", STORED_NONE, {}, "", ""},
        // The limits: WinMM's 31 units for a name, Windows' 259 for a path.
        {"longest name", STORED_TEXT, Units(longestName), longestNameText, longestNameText},
        {"longest name, unterminated", STORED_TEXT, Units(longestName, false), longestNameText,
         longestNameText},
        {"name one longer", STORED_TEXT, Units(longestName + u"n", false), "",
         longestNameText + "n"},
        {"name ending in a pair past the limit", STORED_TEXT,
         Units(longestName.substr(1) + u"\U0001F399"), "", longestNameText.substr(1) + mic},
        {"longest path", STORED_TEXT, Units(longestPath), "", longestPathText},
        {"path one longer", STORED_TEXT, Units(longestPath + u"p", false), "", ""},
        // Each unit three bytes of UTF-8: the longest such path still fits.
        {"longest path in CJK", STORED_TEXT, Units(std::u16string(PATH_UNITS - 1, u'\u6587')), "",
         [] {
             std::string text;
             for (uint32_t n = 0; n + 1 < PATH_UNITS; n++) {
                 text += "\xe6\x96\x87";
             }
             return text;
         }()},
    };
    for (const auto& c : cases) {
        const StoredValue value = Value(c.kind, c.bytes);
        const RememberedChoices asDevice = TakeStoredChoices(value, NONE, NONE);
        EXPECT_EQ(asDevice.device, c.device) << c.what;
        EXPECT_STREQ(asDevice.path, "") << c.what;
        const RememberedChoices asPath = TakeStoredChoices(NONE, NONE, value);
        EXPECT_STREQ(asPath.device, "") << c.what;
        EXPECT_EQ(asPath.path, c.path) << c.what;
    }
}

TEST(TakeStoredChoices, OnlyARateOfTheListIsTaken) {
    struct {
        StoredKind kind;
        std::vector<unsigned char> bytes;
        uint32_t rate;
    } cases[] = {
        {STORED_NUMBER, Number(44100), 44100},
        {STORED_NUMBER, Number(8000), 8000},
        {STORED_NUMBER, Number(22050), 22050},
        {STORED_NUMBER, Number(48000), 0},
        {STORED_NUMBER, Number(0), 0},
        {STORED_NUMBER, Number(0xFFFFFFFF), 0},
        // 22050 in the low bits of a wider number, or cut short.
        {STORED_NUMBER, {0x22, 0x56, 0, 0, 1, 0, 0, 0}, 0},
        {STORED_NUMBER, {0x22, 0x56}, 0},
        {STORED_OTHER, Number(22050), 0},
        {STORED_TEXT, Units(u"22050"), 0},
        {STORED_NONE, {}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TakeStoredChoices(NONE, Value(c.kind, c.bytes), NONE).rate, c.rate)
            << c.bytes.size();
    }
}

// One broken value costs only its own choice.
TEST(TakeStoredChoices, EachChoiceStandsAlone) {
    const std::vector<unsigned char> device = Units(u"Line In (USB Audio)");
    const std::vector<unsigned char> brokenRate = Number(12345);
    const std::vector<unsigned char> path = Units(u"D:\\Radio\\archive.wav", false);
    const RememberedChoices choices = TakeStoredChoices(
        Value(STORED_TEXT, device), Value(STORED_NUMBER, brokenRate), Value(STORED_TEXT, path));
    EXPECT_STREQ(choices.device, "Line In (USB Audio)");
    EXPECT_EQ(choices.rate, 0u);
    EXPECT_STREQ(choices.path, "D:\\Radio\\archive.wav");
}

} // namespace
