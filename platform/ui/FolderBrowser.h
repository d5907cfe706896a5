// The folder browser: a modal dialog that shows the folders below a root
// folder as a tree. The shell's item lists come down to an item that holds
// one folder's path. As with the system's browser, a callback gets the
// dialog's handle when it is initialised and when the selection changes,
// and may answer with BFFM_SETSELECTION and BFFM_SETSTATUSTEXT.
#pragma once

#include "platform/ui/Messages.h"

#include <functional>
#include <string>

struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

// The item of an existing folder (relative paths from the current folder);
// null for anything else. Free it with ILFree.
LPITEMIDLIST ILCreateFromPath(const std::string& path);
// The item's folder path; false for no item or a folder that is gone.
BOOL SHGetPathFromIDList(LPCITEMIDLIST item, std::string& path);
void ILFree(LPITEMIDLIST item);

// Flags (see docs/file-dialogs.md for what they do here).
constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_STATUSTEXT = 0x0004;
constexpr UINT BIF_EDITBOX = 0x0010;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
constexpr UINT BIF_NONEWFOLDERBUTTON = 0x0200;

// Callback events (lParam of BFFM_SELCHANGED: the selected item).
constexpr UINT BFFM_INITIALIZED = 1;
constexpr UINT BFFM_SELCHANGED = 2;
// Messages to the browser: the status line (lParam the text) and the
// selection (wParam TRUE and lParam a path text; items are not taken).
constexpr UINT BFFM_SETSTATUSTEXTA = WM_USER + 100;
constexpr UINT BFFM_SETSELECTIONA = WM_USER + 102;

using BFFCALLBACK = int (*)(HWND hwnd, UINT message, LPARAM lParam, LPARAM data);

struct BROWSEINFO {
    HWND hwndOwner;        // null: no owner (the desktop)
    LPCITEMIDLIST pidlRoot; // null: the file system's root
    const char* lpszTitle; // shown above the tree
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;         // handed to the callback
};

// Shows the browser modally on the UI thread; the chosen folder's item
// (the caller frees it), or null after Cancel.
LPITEMIDLIST SHBrowseForFolder(const BROWSEINFO* info);

namespace ui {

// A shown browser as a test sees it: it reads and picks like the user.
class FolderBrowserDriver {
public:
    virtual ~FolderBrowserDriver() = default;
    // The selected folder's path ("" when nothing is selected).
    virtual std::string Selection() const = 0;
    virtual std::string StatusText() const = 0;
    // Selects the folder in the tree as a click would; false when it is not
    // a folder below the root.
    virtual bool Select(const std::string& path) = 0;
    // Types into the edit line (BIF_EDITBOX); false when there is none.
    virtual bool TypeFolder(const std::string& text) = 0;
    virtual void PressOk() = 0;
    virtual void PressCancel() = 0;
};

// Runs once each browser is on screen and its event loop runs; an empty
// function removes the hook.
void SetFolderBrowserHook(std::function<void(FolderBrowserDriver&)> hook);

} // namespace ui
