// A tree of the folders below a root folder that fills one of the
// program's windows (a placeholder control of a dialog) and follows its
// size. Branches are read from the file system when they first open.
#pragma once

#include "platform/ui/Window.h"

#include <functional>
#include <string>

class WxFolderTree;

namespace ui {

class FolderTree {
public:
    // A window class for the host (a plain window of the program).
    static constexpr const char* kHostClass = "FolderTreeHost";

    FolderTree() = default;
    ~FolderTree();
    FolderTree(const FolderTree&) = delete;
    FolderTree& operator=(const FolderTree&) = delete;

    // False when the host has no widget (no display) or the tree exists
    // (a tree goes with its host).
    bool Create(HWND host, const std::string& root = "/");
    bool IsCreated() const { return m_tree != nullptr; }

    // Selects the folder, its branch opened down to it; false when it is no
    // existing folder below the root.
    bool SelectFolder(const std::string& path);
    std::string SelectedFolder() const;
    // The folder's row in screen coordinates, its branch opened; false when
    // the tree does not hold it.
    bool FolderRowRect(const std::string& path, RECT* screen);

    // A new selection (by the user or SelectFolder).
    std::function<void(const std::string& folder)> onSelect;
    // The left button dragged a folder; called while the toolkit handles
    // the pointer's move, so a drag may start there.
    std::function<void(const std::string& folder)> onBeginDrag;

private:
    HWND m_host = nullptr;
    WxFolderTree* m_tree = nullptr;
};

} // namespace ui
