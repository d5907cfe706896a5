/*
 * Shows the shell's folder picker and returns the chosen path with shortcuts resolved, or an empty
 * result and FALSE when no path was picked. BrowseForFolder hands the initial path to
 * BrowseCallbackProc as callback data.
 */
#include "vrx/VRXFileTool.h"

#include "platform/ui/Window.h"

BOOL CVRXFileTool::BrowseForFolder(std::string& result, const std::string& title, const std::string& root,
                                   const std::string& initial, UINT flags, HWND owner)
{
    LPITEMIDLIST rootItem = root.empty() ? nullptr : ILCreateFromPath(root);
    BROWSEINFO info{owner, rootItem, title.c_str(), flags, &CVRXFileTool::BrowseCallbackProc,
                    initial.empty() ? 0 : reinterpret_cast<LPARAM>(initial.c_str())};
    LPITEMIDLIST chosen = SHBrowseForFolder(&info);
    FreePidl(rootItem);
    std::string path;
    bool picked = chosen && SHGetPathFromIDList(chosen, path);
    FreePidl(chosen);
    result = picked ? ResolveShortcut(path) : "";
    return picked;
}

int CVRXFileTool::BrowseCallbackProc(HWND hwnd, UINT message, LPARAM lParam, LPARAM data)
{
    // The data is the initial path's text, 0 when none was given; TRUE tells the dialog it is a
    // string rather than an item list.
    if (message == BFFM_INITIALIZED && data)
        SendMessage(hwnd, BFFM_SETSELECTIONA, TRUE, data);
    std::string path;
    if (message == BFFM_SELCHANGED && SHGetPathFromIDList(reinterpret_cast<LPCITEMIDLIST>(lParam), path))
        SendMessage(hwnd, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(path.c_str()));
    return 0;
}

void CVRXFileTool::FreePidl(LPITEMIDLIST item)
{
    ILFree(item);
}
