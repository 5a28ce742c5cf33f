// Opens the recorder's dialog from harkwell.exe's resources in a process that
// carries the recorder's own manifest, and so its DPI awareness, and reports
// how the dialog came out at the DPI the process started with:
//   dpi DPI
//   client WIDTH HEIGHT                  the dialog's client area
//   control ID LEFT TOP RIGHT BOTTOM     each control, in client coordinates
//   font TRUETYPE FAMILY                 whether the dialog's font came out
//                                        as TrueType, and its family
//   text ID EXTENT WIDTH TEXT            a read-out's longest texts, and each
//                                        label's and button's text, measured
//                                        in the control's own font against
//                                        its client width
// Fonts belong to the process that made them, so the measuring is done here.
//   readout_fit REPORT_PATH
#include "window/controls.h"
#include "signal/signal.h"
#include "tests/windows/test_files.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

INT_PTR CALLBACK IgnoreMessages(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

BOOL CALLBACK ReportControl(HWND control, LPARAM report) {
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    fprintf(reinterpret_cast<FILE*>(report), "control %d %ld %ld %ld %ld\n", GetDlgCtrlID(control),
            rect.left, rect.top, rect.right, rect.bottom);
    return TRUE;
}

void ReportText(FILE* report, HWND dialog, int id, const std::string& text) {
    HWND control = GetDlgItem(dialog, id);
    HDC context = GetDC(control);
    SelectObject(context, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    // As drawn: a mnemonic's marker is not shown.
    RECT extent = {};
    DrawTextA(context, text.c_str(), static_cast<int>(text.size()), &extent,
              DT_CALCRECT | DT_SINGLELINE);
    ReleaseDC(control, context);
    RECT client;
    GetClientRect(control, &client);
    fprintf(report, "text %d %ld %ld %s\n", id, extent.right, client.right, text.c_str());
}

} // namespace

int main(int argc, char** argv) {
    const std::string recorder = ProgramFolder() + "harkwell.exe";
    HMODULE resources = LoadLibraryExA(recorder.c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    HWND dialog = CreateDialogParamA(resources, MAKEINTRESOURCEA(RECORDER_DIALOG), nullptr,
                                     IgnoreMessages, 0);
    FILE* report = argc == 2 ? fopen(argv[1], "w") : nullptr;
    if (dialog == nullptr || report == nullptr) {
        return 1;
    }
    fprintf(report, "dpi %u\n", GetDpiForWindow(dialog));
    RECT client;
    GetClientRect(dialog, &client);
    fprintf(report, "client %ld %ld\n", client.right, client.bottom);
    EnumChildWindows(dialog, ReportControl, reinterpret_cast<LPARAM>(report));
    HDC context = GetDC(dialog);
    SelectObject(context, reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
    // The family of the font file found, not the name asked for.
    alignas(OUTLINETEXTMETRICA) char metrics[1024] = {};
    auto* outline = reinterpret_cast<OUTLINETEXTMETRICA*>(metrics);
    const bool trueType = GetOutlineTextMetricsA(context, sizeof metrics, outline) != 0 &&
                          (outline->otmTextMetrics.tmPitchAndFamily & TMPF_TRUETYPE) != 0;
    ReleaseDC(dialog, context);
    fprintf(report, "font %d %s\n", trueType,
            trueType ? metrics + reinterpret_cast<uintptr_t>(outline->otmpFamilyName) : "");
    for (int id :
         {ID_INPUT_LABEL, ID_FILE_LABEL, ID_RATE_LABEL, ID_LEFT_LEVEL_LABEL, ID_LEFT_CLIPS_LABEL,
          ID_ELAPSED_LABEL, ID_RIGHT_LEVEL_LABEL, ID_RIGHT_CLIPS_LABEL, ID_START, ID_STOP}) {
        char text[64] = "";
        GetDlgItemTextA(dialog, id, text, sizeof text);
        ReportText(report, dialog, id, text);
    }

    // The longest text of each kind; a 4 GB archive at 8000 Hz lasts longest.
    int32_t clipMaximum = 0;
    const std::string level[] = {"Static", FormatLevel({32768, 32768}), FormatLevel({1, 0}),
                                 FormatLevel({0, 0})};
    const std::string clips[] = {"Static", FormatClipMaximum(clipMaximum, {32768, 32768})};
    const std::string elapsed[] = {"Static", FormatElapsed(UINT32_MAX, 44100),
                                   FormatElapsed(UINT32_MAX, 8000)};
    for (int id : {ID_LEFT_LEVEL, ID_RIGHT_LEVEL}) {
        for (const std::string& text : level) {
            ReportText(report, dialog, id, text);
        }
    }
    for (int id : {ID_LEFT_CLIPS, ID_RIGHT_CLIPS}) {
        for (const std::string& text : clips) {
            ReportText(report, dialog, id, text);
        }
    }
    for (const std::string& text : elapsed) {
        ReportText(report, dialog, ID_ELAPSED, text);
    }
    fclose(report);
    return 0;
}
