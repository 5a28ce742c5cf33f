// What the window remembers for the user between runs: the device, the rate
// and the file a recording was started with, shown when Harkwell opens
// again; nothing of a run the command line set up; and from a broken store,
// nothing at all. A second capture device, named in Cyrillic, is listed
// while the prefix's registry names it (Wine reads its devices once per
// program), as "In: " and the ALSA name. The tests run alone: a program
// started meanwhile would list that device, and open with what they leave.
#include "recorder_driver.h"

namespace {

const wchar_t DRIVER_KEY[] = L"Software\\Wine\\Drivers\\winealsa.drv";
const std::string CYRILLIC =
    "In: \xd0\x9c\xd0\xb8\xd0\xba\xd1\x80\xd0\xbe\xd1\x84\xd0\xbe\xd0\xbd (USB)";

class Remembering : public Recorder {
  protected:
    // The device listed first, as the window names it.
    std::string firstDevice_;

    void SetUp() override {
        ListSecondDevice(true);
        Recorder::SetUp();
        firstDevice_ = Text(ID_DEVICE_LIST);
    }
    void TearDown() override {
        Recorder::TearDown();
        ListSecondDevice(false);
        ForgetChoices();
    }

    void ListSecondDevice(bool listed) {
        if (listed) {
            // A multi-string: the name, then an empty string.
            const wchar_t names[] = L"\u041c\u0438\u043a\u0440\u043e\u0444\u043e\u043d (USB)\0";
            ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, DRIVER_KEY, L"ALSAInputDevices",
                                      REG_MULTI_SZ, names, sizeof names),
                      ERROR_SUCCESS);
        } else {
            RegDeleteKeyValueW(HKEY_CURRENT_USER, DRIVER_KEY, L"ALSAInputDevices");
        }
    }

    // Closes the program and starts it again with these arguments, on what it
    // remembers, as a person does the next morning.
    void Reopen(const std::string& arguments = "") {
        ASSERT_EQ(CloseAndWait(), 0u);
        CloseHandle(process_);
        process_ = StartProgramWith("harkwell.exe", arguments);
        ASSERT_NE(process_, nullptr);
        ASSERT_TRUE(WaitFor([&] { return (window_ = Find("Harkwell")) != nullptr; }));
    }

    // The window shows this device, rate and file, idle, and nothing alarming.
    void ExpectChoices(const std::string& device, int rateEntry, const std::string& path) {
        if (device.empty()) {
            EXPECT_EQ(Selection(ID_DEVICE_LIST), CB_ERR);
        } else {
            EXPECT_EQ(Text(ID_DEVICE_LIST), device);
        }
        EXPECT_EQ(Selection(ID_RATE_LIST), rateEntry);
        EXPECT_EQ(Text(ID_FILE_NAME), path);
        EXPECT_TRUE(Idle());
        EXPECT_EQ(Caption(), "Harkwell");
        EXPECT_EQ(Find("H A R K"), nullptr);
    }

    void Record(const std::string& path, int rateEntry) {
        SetUpRecording(path, rateEntry);
        ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, 1));
        ASSERT_NO_FATAL_FAILURE(StopRecording());
    }

    // The stored values, read as another program would; "" or 0 if absent.
    std::string StoredText(const wchar_t* name) {
        std::wstring text(1024, L'\0');
        DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        if (RegGetValueW(HKEY_CURRENT_USER, SETTINGS_KEY, name, RRF_RT_REG_SZ, nullptr, text.data(),
                         &size) != ERROR_SUCCESS) {
            return "";
        }
        text.resize(size / sizeof(wchar_t) - 1);
        return Utf8(text);
    }
    DWORD StoredRate() {
        DWORD rate = 0;
        DWORD size = sizeof rate;
        RegGetValueW(HKEY_CURRENT_USER, SETTINGS_KEY, L"Rate", RRF_RT_REG_DWORD, nullptr, &rate,
                     &size);
        return rate;
    }
    void ExpectStored(const std::string& device, DWORD rate, const std::string& path) {
        EXPECT_EQ(StoredText(L"Device"), device);
        EXPECT_EQ(StoredRate(), rate);
        EXPECT_EQ(StoredText(L"File"), path);
    }
};

// Set in the window, the choices are remembered once a recording starts, not
// before, and the window opens with them; monitoring keeps the file
// remembered. A remembered device that is gone is not chosen, and Start
// names it; it is chosen again once it is back.
TEST_F(Remembering, WindowOpensWithTheChoicesOfTheLastRecording) {
    ExpectFirstWindow(2);
    EXPECT_EQ(Caption(), "Harkwell");
    const std::string path =
        TestPath("remembered \xd0\xb7\xd0\xb0\xd0\xbf\xd0\xb8\xd1\x81\xd1\x8c.wav");
    SendDlgItemMessageW(window_, ID_DEVICE_LIST, CB_SETCURSEL, 1, 0);
    SetUpRecording(path, 2);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    ExpectFirstWindow(2);

    SendDlgItemMessageW(window_, ID_DEVICE_LIST, CB_SETCURSEL, 1, 0);
    ASSERT_NO_FATAL_FAILURE(Record(path, 2));
    ExpectStored(CYRILLIC, 22050, path);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    ExpectChoices(CYRILLIC, 2, path);
    EXPECT_EQ(Selection(ID_DEVICE_LIST), 1);

    SetUpRecording("", 4);
    Press(ID_START);
    ASSERT_TRUE(WaitFor([&] { return Recording(); }));
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    ExpectStored(CYRILLIC, 8000, path);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    ExpectChoices(CYRILLIC, 4, path);

    ListSecondDevice(false);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(ListOf(ID_DEVICE_LIST), std::vector<std::string>{firstDevice_});
    ExpectChoices("", 4, path);
    Press(ID_START);
    EXPECT_EQ(TakeMessage(),
              "Wave Error!\nThe input device \"" + CYRILLIC + "\" is not connected.");
    EXPECT_TRUE(Idle());
    ExpectStored(CYRILLIC, 8000, path);

    ListSecondDevice(true);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    ExpectChoices(CYRILLIC, 4, path);
    EXPECT_EQ(Selection(ID_DEVICE_LIST), 1);
    EXPECT_EQ(CloseAndWait(), 0u);
}

// A run set up by the command line records as its options say, taking what
// they leave out from what is remembered, and changes nothing remembered,
// not even by a Start pressed later in its window.
TEST_F(Remembering, CommandLineRunsChangeNothingRemembered) {
    const std::string path = TestPath("remembered-by-hand.wav");
    const std::string scheduled = TestPath("remembered-scheduled.wav");
    const std::string later = TestPath("remembered-later.wav");
    SendDlgItemMessageW(window_, ID_DEVICE_LIST, CB_SETCURSEL, 1, 0);
    ASSERT_NO_FATAL_FAILURE(Record(path, 3));
    ExpectStored(CYRILLIC, 11025, path);

    ASSERT_NO_FATAL_FAILURE(
        Reopen("/device \"" + firstDevice_ + "\" /rate 8000 /file \"" + scheduled + "\" /start"));
    ASSERT_TRUE(WaitFor([&] { return Recording() || Find("H A R K"); }));
    ASSERT_TRUE(Recording()) << TakeMessage();
    ASSERT_TRUE(WaitFor([&] { return FileLength(scheduled) >= 44 + BLOCK; }));
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    ExpectTrueArchive(scheduled, 8000);
    ASSERT_NO_FATAL_FAILURE(Record(later, 1));
    ExpectStored(CYRILLIC, 11025, path);

    ASSERT_NO_FATAL_FAILURE(Reopen("/file \"" + later + "\""));
    ExpectChoices(CYRILLIC, 3, later);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    ExpectChoices(CYRILLIC, 3, path);
    EXPECT_EQ(CloseAndWait(), 0u);
}

// Values of the wrong kind, too long, malformed or not Harkwell's are
// ignored, each on its own; the window opens without a word, as on a first
// run for what is ignored.
TEST_F(Remembering, BrokenValuesAreIgnored) {
    struct Value {
        const wchar_t* name;
        DWORD type;
        std::vector<unsigned char> bytes;
    };
    const auto text = [](const std::wstring& units, bool terminated = true) {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(units.c_str());
        return std::vector<unsigned char>(bytes,
                                          bytes + (units.size() + terminated) * sizeof(wchar_t));
    };
    const auto number = [](DWORD value) {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&value);
        return std::vector<unsigned char>(bytes, bytes + sizeof value);
    };
    const std::wstring cyrillic = Wide(CYRILLIC);
    const std::string path = TestPath("remembered-unterminated.wav");
    const std::string first = "c:\\archive\\output.wav";
    struct {
        std::vector<Value> values;
        std::string device;
        int rateEntry;
        std::string path;
    } cases[] = {
        {{{L"Device", REG_EXPAND_SZ, text(cyrillic)},
          {L"Rate", REG_SZ, text(L"22050")},
          {L"File", REG_DWORD, number(22050)}},
         firstDevice_,
         0,
         first},
        {{{L"Device", REG_SZ, text(std::wstring(40, L'n'))},
          {L"Rate", REG_DWORD, number(48000)},
          {L"File", REG_SZ, text(L"c:\\" + std::wstring(300, L'p') + L".wav")}},
         firstDevice_,
         0,
         first},
        {{{L"Device", REG_SZ, text(L"In: \xD83C")},
          {L"Rate", REG_BINARY, number(22050)},
          {L"File", REG_SZ, text(L"c:\\archive\r\nother.wav")}},
         firstDevice_,
         0,
         first},
        // Good values beside broken ones are taken, a text without its terminator too.
        {{{L"Device", REG_SZ, text(cyrillic, false)},
          {L"Rate", REG_DWORD, number(12345)},
          {L"File", REG_SZ, text(Wide(path), false)}},
         CYRILLIC,
         0,
         path},
        {{{L"Device", REG_DWORD, number(1)},
          {L"Rate", REG_DWORD, number(32000)},
          {L"File", REG_MULTI_SZ, text(Wide(path) + L'\0')}},
         firstDevice_,
         1,
         first},
    };
    for (const auto& c : cases) {
        ForgetChoices();
        for (const Value& value : c.values) {
            ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, SETTINGS_KEY, value.name, value.type,
                                      value.bytes.data(), static_cast<DWORD>(value.bytes.size())),
                      ERROR_SUCCESS);
        }
        ASSERT_NO_FATAL_FAILURE(Reopen());
        ExpectChoices(c.device, c.rateEntry, c.path);
    }
    EXPECT_EQ(CloseAndWait(), 0u);
}

} // namespace
