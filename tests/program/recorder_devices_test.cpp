// The device list by name, with a second capture device whose name is in
// Cyrillic: Wine lists it while its registry names it (for every program of
// the prefix, so these tests run alone), as "In: " and the ALSA name.
#include "recorder_driver.h"

#include <dbt.h>

namespace {

const wchar_t DRIVER_KEY[] = L"Software\\Wine\\Drivers\\winealsa.drv";
const std::string CYRILLIC =
    "In: \xd0\x9c\xd0\xb8\xd0\xba\xd1\x80\xd0\xbe\xd1\x84\xd0\xbe\xd0\xbd (USB)";

class TwoDevices : public Recorder {
  protected:
    void SetUp() override {
        // A multi-string: the name, then an empty string.
        const wchar_t names[] = L"\u041c\u0438\u043a\u0440\u043e\u0444\u043e\u043d (USB)\0";
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, DRIVER_KEY, L"ALSAInputDevices", REG_MULTI_SZ,
                                  names, sizeof names),
                  ERROR_SUCCESS);
        Recorder::SetUp();
    }
    void TearDown() override {
        Recorder::TearDown();
        RegDeleteKeyValueW(HKEY_CURRENT_USER, DRIVER_KEY, L"ALSAInputDevices");
    }
};

// The name comes through whole, the choice is kept by name on a change of
// devices, and a recording on it works and leaves it chosen.
TEST_F(TwoDevices, NameInCyrillicIsListedKeptAndRecorded) {
    const std::vector<std::string> devices = ListOf(ID_DEVICE_LIST);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[1], CYRILLIC);
    SendDlgItemMessageW(window_, ID_DEVICE_LIST, CB_SETCURSEL, 1, 0);
    SendMessageW(window_, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
    EXPECT_EQ(ListOf(ID_DEVICE_LIST), devices);
    EXPECT_EQ(Selection(ID_DEVICE_LIST), 1);
    EXPECT_EQ(Text(ID_DEVICE_LIST), CYRILLIC);

    const std::string path = TestPath("cyrillic-device.wav");
    SetUpRecording(path, 0);
    ASSERT_NO_FATAL_FAILURE(RecordBlocks(path, 1));
    ASSERT_NO_FATAL_FAILURE(StopRecording());
    EXPECT_EQ(Selection(ID_DEVICE_LIST), 1);
    ExpectReadBack(path, 44100, ExpectTrueArchive(path, 44100));
    EXPECT_EQ(CloseAndWait(), 0u);
}

} // namespace
