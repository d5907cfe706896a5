/*
 * Builds the folder tree one level at a time. Each item carries its full path, from which Fill
 * reads the disk when a branch opens. Reveal uses the same Fill to walk from the root towards a
 * given path, and SelectFolder selects the item it ends at. Items get their path from ChildPath,
 * and IsBelow relies on that form when it compares paths.
 */
#include "platform/ui/WxFolderTree.h"

#include "platform/ui/FolderBrowser.h"
#include "platform/ui/WxText.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> subfolders(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // The error codes replace exceptions: a folder that cannot be read gives an empty list, and an
    // error midway ends it with the names found so far.
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code dirEc;
        if (!name.empty() && name[0] != '.' && it->is_directory(dirEc))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) < 0; });
    return names;
}

class FolderData : public wxTreeItemData {
public:
    explicit FolderData(std::string path) : m_path(std::move(path)) {}
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace

WxFolderTree::WxFolderTree(wxWindow* parent, const std::string& root, const wxPoint& pos, const wxSize& size)
    : wxTreeCtrl(parent, wxID_ANY, pos, size, wxTR_DEFAULT_STYLE | wxTR_SINGLE), m_root(root)
{
    wxTreeItemId top = AddRoot(WxText(root), -1, -1, new FolderData(root));
    SetItemHasChildren(top, true);
    // The children must exist before the branch opens; Skip lets the toolkit go on with opening
    // it.
    Bind(wxEVT_TREE_ITEM_EXPANDING, [this](wxTreeEvent& e) {
        Fill(e.GetItem());
        e.Skip();
    });
}

bool WxFolderTree::IsBelow(const std::string& path, const std::string& root)
{
    // The added slash keeps "/data/ab" from counting as below "/data/a". The root "/" is a case of
    // its own, since adding a slash would give "//".
    return path == root || root == "/" || path.starts_with(root + "/");
}

std::string WxFolderTree::ChildPath(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

void WxFolderTree::Fill(const wxTreeItemId& item)
{
    // Children mean that the folder was read already. An empty folder has none, so it is read
    // again at the next call.
    if (!item.IsOk() || GetChildrenCount(item, false) > 0)
        return;
    std::string folder = PathOf(item);
    std::vector<std::string> names = subfolders(folder);
    for (const std::string& name : names) {
        wxTreeItemId child = AppendItem(item, WxText(name), -1, -1, new FolderData(ChildPath(folder, name)));
        SetItemHasChildren(child, true); // known once it is opened
    }
    // Takes away the button for opening, which was shown on trust.
    if (names.empty())
        SetItemHasChildren(item, false);
}

std::string WxFolderTree::PathOf(const wxTreeItemId& item) const
{
    // The cast relies on every item being made with a FolderData, as the constructor and Fill do.
    auto* data = item.IsOk() ? static_cast<FolderData*>(GetItemData(item)) : nullptr;
    return data ? data->Path() : "";
}

wxTreeItemId WxFolderTree::Reveal(const std::string& path)
{
    LPITEMIDLIST item = ILCreateFromPath(path);
    std::string target;
    bool folder = item && SHGetPathFromIDList(item, target);
    ILFree(item);
    if (!folder || !IsBelow(target, m_root))
        return wxTreeItemId();
    wxTreeItemId node = GetRootItem();
    // Each round goes one level down: from "/a" to "/a/b/c" by way of "/a/b". When no child leads
    // on, as with a hidden folder, the result is invalid.
    while (PathOf(node) != target) {
        Fill(node);
        wxTreeItemIdValue cookie;
        wxTreeItemId child = GetFirstChild(node, cookie);
        while (child.IsOk() && !IsBelow(target, PathOf(child)))
            child = GetNextChild(node, cookie);
        if (!child.IsOk())
            return wxTreeItemId();
        // This raises the expanding event, whose Fill returns at once because the children are
        // already there.
        Expand(node);
        node = child;
    }
    return node;
}

bool WxFolderTree::SelectFolder(const std::string& path)
{
    wxTreeItemId node = Reveal(path);
    if (!node.IsOk())
        return false;
    EnsureVisible(node);
    SelectItem(node);
    return true;
}
