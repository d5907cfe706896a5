// The resources of the reusable controls and dialogs: the log entry icons
// (bitmap 28003, five 16 x 16 images in a row, magenta transparent), the
// task progress dialog's template 28023, the about dialog's template 28066
// with its strings and default logos, and the window classes of the
// owner-drawn controls. Registered once, on first use.
#pragma once

#include "platform/win/WinTypes.h"

constexpr UINT IDB_LOG_ENTRY_ICONS = 28003;
constexpr UINT IDD_TASK_PROGRESS = 28023;

void RegisterControlResources();
