// What the browse dialog's shell list shows of a folder: its folders and
// files by the item types, hidden names (a leading dot) left out, through
// the extension filter (which, when set, leaves out folders too unless
// their name ends in a held extension), sorted by name.
#pragma once

#include "vrx/controls/VrxExtensionFilter.h"
#include "platform/win/WinTypes.h"

#include <string>
#include <vector>

constexpr DWORD SHCONTF_FOLDERS = 0x20;
constexpr DWORD SHCONTF_NONFOLDERS = 0x40;

struct CVrxShellItem {
    std::string name;
    bool isFolder = false;
    bool operator==(const CVrxShellItem&) const = default;
};

// Empty for a folder that cannot be read.
std::vector<CVrxShellItem> ListShellFolder(const std::string& folder, DWORD itemTypes,
                                           const CVrxExtensionFilter& filter);
