// The one message the ripping property list and its items send to their
// owner window (synchronously): wParam the code, lParam the item.
#pragma once

#include "platform/ui/Messages.h"

constexpr UINT WM_RIP_PROPERTY = WM_USER + 110; // 1134
constexpr WPARAM kRipPropertyChanged = 1124;    // the item's value changed
constexpr WPARAM kRipItemNameClicked = 1125;    // a chapter item's name was clicked
constexpr WPARAM kRipGroupNameClicked = 1126;   // a title group's name was clicked

// The owner's property list, and the menu a right click on a group opens.
constexpr int IDC_RIP_PROPERTY_LIST = 1396;
constexpr UINT IDR_RIP_GROUP_MENU = 313;
constexpr UINT ID_RIP_SELECT_ALL_TITLES = 32872;
constexpr UINT ID_RIP_DESELECT_ALL_TITLES = 32873;
