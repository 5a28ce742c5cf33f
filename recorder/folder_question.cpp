/*
 * Gets an archive path's folder ready before recording: if MissingFolderLength reports part of it
 * missing, it asks first when `ask` is set, then makes it and shows any failure; true lets
 * recording go on.
 */
#include "folder_question.h"

#include "archive/archive.h"
#include "window_text.h"

#include <cstdio>

namespace {

char gText[PATH_SIZE + 512];

} // namespace

bool ReadyArchiveFolder(HWND window, const char* path, bool ask) {
    const int folder = static_cast<int>(MissingFolderLength(path));
    if (folder == 0) {
        return true;
    }
    snprintf(gText, sizeof gText,
             "The archive's folder does not exist:\n%.*s\n\nCreate it and start recording?", folder,
             path);
    // Without `ask`, the folder is made with no question.
    if (ask && ShowMessage(window, gText, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return false;
    }
    const uint32_t error = MakeArchiveFolder(path);
    if (error != 0) {
        snprintf(gText, sizeof gText, "The archive's folder cannot be created:\n%.*s\n%s", folder,
                 path, SystemReason(error));
        ShowMessage(window, gText, MB_OK);
        return false;
    }
    return true;
}
