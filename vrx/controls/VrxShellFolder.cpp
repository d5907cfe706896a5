/*
 * Reads one directory level, keeps the entries that pass wanted, and sorts them without regard to
 * case.
 */
#include "vrx/controls/VrxShellFolder.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>

namespace {

bool wanted(const CVrxShellItem& item, DWORD itemTypes, const CVrxExtensionFilter& filter)
{
    if (item.name.empty() || item.name[0] == '.')
        return false;
    DWORD type = item.isFolder ? SHCONTF_FOLDERS : SHCONTF_NONFOLDERS;
    return (itemTypes & type) && filter.AcceptsListing(item.name);
}

} // namespace

std::vector<CVrxShellItem> ListShellFolder(const std::string& folder, DWORD itemTypes,
                                           const CVrxExtensionFilter& filter)
{
    std::vector<CVrxShellItem> items;
    std::error_code error;
    // The error_code overloads keep a read failure from throwing: the loop ends and the entries
    // gathered so far are returned.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        CVrxShellItem item{it->path().filename().string(), it->is_directory(typeError)};
        if (wanted(item, itemTypes, filter))
            items.push_back(std::move(item));
    }
    // Names equal apart from case are ordered by their bytes, so README comes before readme
    // whatever order the directory gave.
    std::sort(items.begin(), items.end(), [](const CVrxShellItem& a, const CVrxShellItem& b) {
        int order = ::strcasecmp(a.name.c_str(), b.name.c_str());
        return order != 0 ? order < 0 : a.name < b.name;
    });
    return items;
}
