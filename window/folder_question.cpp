/*
 * Readies the archive's folder before a recording: ReadyArchiveFolder finds how much of the path
 * is a missing folder, asks about just that part when someone may answer, then makes it, showing
 * any failure.
 */
#include "folder_question.h"

#include "archive/file_calls.h"
#include "archive/win32/archive_folder.h"
#include "window_text.h"

#include <cstdio>

namespace {

// The question, or the report that the folder could not be made.
char gQuestion[PATH_SIZE + 512];

} // namespace

bool ReadyArchiveFolder(HWND window, const char* path, bool ask) {
    // Zero means the folder exists; otherwise %.*s below prints only this many leading characters
    // of the path.
    const int folder = static_cast<int>(MissingFolderLength(path));
    if (folder == 0) {
        return true;
    }
    snprintf(gQuestion, sizeof gQuestion,
             "The archive's folder does not exist:\n%.*s\n\nCreate it and start recording?", folder,
             path);
    // Unattended (ask false), no box is shown and the folder is made at once.
    if (ask && ShowMessage(window, gQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return false;
    }
    const uint32_t error = MakeArchiveFolder(path);
    if (error != 0) {
        // The question's buffer is reused for the failure, naming the same folder.
        snprintf(gQuestion, sizeof gQuestion, "The archive's folder cannot be created:\n%.*s\n%s",
                 folder, path, SystemReason(error).text);
        ShowMessage(window, gQuestion, MB_OK);
        return false;
    }
    return true;
}
