// The toolkit's tree of the folders below a root folder, filled as its
// branches open: hidden folders (names beginning with a dot) are left out,
// a symbolic link to a folder shows as a folder, names sort without regard
// to case. The folder browser and the browse dialog's folder tree show it.
#pragma once

#include <wx/treectrl.h>

#include <string>

class WxFolderTree : public wxTreeCtrl {
public:
    WxFolderTree(wxWindow* parent, const std::string& root, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);

    const std::string& Root() const { return m_root; }
    std::string PathOf(const wxTreeItemId& item) const;
    std::string SelectedPath() const { return PathOf(GetSelection()); }
    // The item of an existing folder below the root, its branch opened down
    // to it; invalid for anything else.
    wxTreeItemId Reveal(const std::string& path);
    // Selects the folder as a click would; false when it is no folder below
    // the root.
    bool SelectFolder(const std::string& path);
    // Reads the folder's subfolders into the item unless already read.
    void Fill(const wxTreeItemId& item);

    // Whether path is root or lies below it.
    static bool IsBelow(const std::string& path, const std::string& root);
    static std::string ChildPath(const std::string& folder, const std::string& name);

private:
    std::string m_root;
};
