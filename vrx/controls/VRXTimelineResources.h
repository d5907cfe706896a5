// The timeline's resources: texts, the three popup menus, the tool-button
// strips (PNG, three frames side by side: normal, hot, pressed; magenta
// transparent), the two texture strips of the detail band and the five
// cursors. All drawn by the program; registered once.
#pragma once

#include "platform/win/WinTypes.h"

constexpr UINT IDS_TIMELINE_REVERSE_REFUSED = 30253;
constexpr UINT IDS_TIMELINE_TIP_WINDOW = 30254;
constexpr UINT IDS_TIMELINE_TIP_POSITION = 30268;
constexpr UINT IDS_TIMELINE_TIP_ADD = 30269;
constexpr UINT IDS_TIMELINE_EMPTY_RANGE = 30277;

constexpr UINT IDC_TIMELINE_DELETE_CURSOR = 28020;

constexpr UINT IDR_TIMELINE_SPEED = 28047;
constexpr UINT IDR_TIMELINE_RANGE = 28048;
constexpr UINT IDR_TIMELINE_MODE = 28051;

constexpr UINT ID_TIMELINE_SPEED_16 = 32768; // to 32776 "x 1/16"
constexpr UINT ID_TIMELINE_SPEED_1 = 32772;
constexpr UINT ID_TIMELINE_SPEED_1_16 = 32776;
constexpr UINT ID_TIMELINE_SET_START = 32781;
constexpr UINT ID_TIMELINE_SET_END = 32782;
constexpr UINT ID_TIMELINE_PREVIEW = 32783;
constexpr UINT ID_TIMELINE_DELETE = 32784;
constexpr UINT ID_TIMELINE_MERGE = 32786;
constexpr UINT ID_TIMELINE_EDIT = 32788;
constexpr UINT ID_TIMELINE_DELETE_MODE = 32792;
constexpr UINT ID_TIMELINE_COPY_MODE = 32793;

void RegisterTimelineResources();
