// The resources of the reusable controls and dialogs: the log entry icons
// (bitmap 28003, five 16 x 16 images in a row, magenta transparent), the
// task progress dialog's template 28023, the about dialog's template 28066
// with its strings and default logos, the window classes of the owner-drawn
// controls and the texts of the controls. Registered once, on first use.
#pragma once

#include "platform/win/WinTypes.h"

constexpr UINT IDB_LOG_ENTRY_ICONS = 28003;
constexpr UINT IDD_TASK_PROGRESS = 28023;

// The file-or-folder edit and the file dialog.
constexpr UINT IDS_MODIFY_BUTTON_TIP = 30124;
constexpr UINT IDS_MODIFY_BUTTON = 30125;
constexpr UINT IDS_SELECT_VALID_FILE = 30126;
constexpr UINT IDS_FILE_EXISTS_REPLACE = 30127;
constexpr UINT IDS_SELECT_VALID_FOLDER = 30128;
constexpr UINT IDS_SELECT_FOLDER = 30216;
constexpr UINT IDS_SELECT_FILE = 30217;
constexpr UINT IDS_ALL_FILES_FILTER = 30218;

void RegisterControlResources();
