// The recorder's dialog at 100 to 200 % (96 to 192 DPI), as readout_fit.exe
// finds it in a process started at that DPI: the dialog's font is a TrueType
// face, which scales smoothly, every read-out shows each of its longest texts
// whole and every label and button its text, and no control overlaps another
// or leaves the dialog.
// The DPI is Wine's setting, read as a process starts; it is put back after.
#include "window/controls.h"
#include "tests/windows/test_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace {

// Each child run is allowed two minutes before the test fails.
constexpr DWORD PATIENCE_MS = 120000;

// One "control" line of the report: its ID and rectangle in the dialog's client coordinates.
struct Control {
    int id;
    RECT rect;
};

// Parameterised by DPI; the fixture records the user's LogPixels setting before each test and,
// after it, restores that setting or deletes the value if there was none, so later tests see the
// DPI as it was.
class DialogAtDpi : public testing::TestWithParam<DWORD> {
  protected:
    HKEY desktop_ = nullptr;
    DWORD saved_ = 0;
    bool hadSetting_ = false;

    void SetUp() override {
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0,
                                KEY_QUERY_VALUE | KEY_SET_VALUE, &desktop_),
                  ERROR_SUCCESS);
        DWORD size = sizeof saved_;
        hadSetting_ = RegQueryValueExA(desktop_, "LogPixels", nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(&saved_), &size) == ERROR_SUCCESS;
    }

    void TearDown() override {
        if (hadSetting_) {
            SetDpi(saved_);
        } else {
            RegDeleteValueA(desktop_, "LogPixels");
        }
        RegCloseKey(desktop_);
    }

    // Because this asserts inside a void helper, callers wrap it in ASSERT_NO_FATAL_FAILURE so
    // that a failed write stops the test.
    void SetDpi(DWORD dpi) {
        ASSERT_EQ(RegSetValueExA(desktop_, "LogPixels", 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&dpi), sizeof dpi),
                  ERROR_SUCCESS);
    }
};

TEST_P(DialogAtDpi, ReadoutsShowTheirLongestTextsWhole) {
    const DWORD dpi = GetParam();
    // The setting must be written before the child starts, since a process reads the DPI only as
    // it starts.
    ASSERT_NO_FATAL_FAILURE(SetDpi(dpi));
    const std::string report = TestPath("dialog-at-" + std::to_string(dpi) + "-dpi.txt");
    HANDLE program = StartProgram("readout_fit.exe", report);
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(WaitForSingleObject(program, PATIENCE_MS), WAIT_OBJECT_0);
    // Preset to 99 so that a failed GetExitCodeProcess cannot pass as exit code 0.
    DWORD code = 99;
    GetExitCodeProcess(program, &code);
    CloseHandle(program);
    ASSERT_EQ(code, 0u);

    std::ifstream lines(report);
    std::string line;
    DWORD found = 0;
    RECT client = {};
    std::vector<Control> controls;
    std::set<int> measured;
    int trueType = -1;
    std::string face;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "dpi") {
            fields >> found;
        } else if (kind == "font") {
            // Skipping whitespace lets getline take a family name with spaces whole.
            fields >> trueType >> std::ws;
            std::getline(fields, face);
        } else if (kind == "client") {
            fields >> client.right >> client.bottom;
        } else if (kind == "control") {
            Control control;
            fields >> control.id >> control.rect.left >> control.rect.top >> control.rect.right >>
                control.rect.bottom;
            controls.push_back(control);
        } else if (kind == "text") {
            int id;
            long extent, width;
            std::string text;
            fields >> id >> extent >> width >> std::ws;
            std::getline(fields, text);
            // A text fits when its drawn width is no more than the control's client width.
            EXPECT_LE(extent, width) << "\"" << text << "\" in read-out " << id;
            measured.insert(id);
        }
    }
    // The dialog follows the DPI: the recorder's manifest makes it DPI-aware.
    EXPECT_EQ(found, dpi);
    // The face Windows maps the shell dialog font to, found, not a fallback.
    char shellFace[LF_FACESIZE] = "";
    DWORD size = sizeof shellFace;
    RegGetValueA(HKEY_LOCAL_MACHINE,
                 "Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes",
                 "MS Shell Dlg 2", RRF_RT_REG_SZ, nullptr, shellFace, &size);
    EXPECT_EQ(face, shellFace);
    EXPECT_EQ(trueType, 1) << face;
    const std::set<int> everyControl = {ID_START,
                                        ID_STOP,
                                        ID_LEFT_LEVEL,
                                        ID_RIGHT_LEVEL,
                                        ID_DEVICE_LIST,
                                        ID_RATE_LIST,
                                        ID_FILE_NAME,
                                        ID_ELAPSED,
                                        ID_LEFT_CLIPS,
                                        ID_RIGHT_CLIPS,
                                        ID_INPUT_LABEL,
                                        ID_FILE_LABEL,
                                        ID_RATE_LABEL,
                                        ID_LEFT_LEVEL_LABEL,
                                        ID_LEFT_CLIPS_LABEL,
                                        ID_ELAPSED_LABEL,
                                        ID_RIGHT_LEVEL_LABEL,
                                        ID_RIGHT_CLIPS_LABEL};
    std::set<int> everyText = everyControl;
    // The two lists and the file name field have no fixed text reported, so they are expected
    // among the controls but not among the measured texts.
    for (int id : {ID_DEVICE_LIST, ID_RATE_LIST, ID_FILE_NAME}) {
        everyText.erase(id);
    }
    EXPECT_EQ(measured, everyText);
    std::set<int> ids;
    for (const Control& control : controls) {
        ids.insert(control.id);
    }
    ASSERT_EQ(ids, everyControl);
    for (size_t i = 0; i < controls.size(); i++) {
        RECT inside;
        // A control lies wholly inside the client area when its intersection with that area equals
        // the control's own rectangle.
        IntersectRect(&inside, &controls[i].rect, &client);
        EXPECT_TRUE(EqualRect(&inside, &controls[i].rect)) << "control " << controls[i].id;
        for (size_t j = i + 1; j < controls.size(); j++) {
            RECT overlap;
            // Each pair is checked once; IntersectRect treats right and bottom as exclusive, so
            // controls that only share an edge do not count as overlapping.
            EXPECT_FALSE(IntersectRect(&overlap, &controls[i].rect, &controls[j].rect))
                << "controls " << controls[i].id << " and " << controls[j].id;
        }
    }
}

// 96 to 192 DPI in steps of 24 is 100 to 200 % in steps of 25 %.
INSTANTIATE_TEST_SUITE_P(Dpi, DialogAtDpi, testing::Values(96, 120, 144, 168, 192));

} // namespace
