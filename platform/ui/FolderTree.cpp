#include "platform/ui/FolderTree.h"

#include "platform/ui/WxDc.h"
#include "platform/ui/WxFolderTree.h"

#include <algorithm>
#include <vector>

namespace ui {

namespace {

// The sibling after (or before) the host, in the dialog's order, that the
// keyboard focus goes to.
wxWindow* NextTabStop(wxWindow* host, bool forward)
{
    if (!host->GetParent())
        return nullptr;
    const wxWindowList& siblings = host->GetParent()->GetChildren();
    std::vector<wxWindow*> order(siblings.begin(), siblings.end());
    if (!forward)
        std::reverse(order.begin(), order.end());
    auto at = std::find(order.begin(), order.end(), host);
    for (; at != order.end(); ++at)
        if (*at != host && (*at)->IsShown() && (*at)->AcceptsFocusFromKeyboard())
            return *at;
    return nullptr;
}

} // namespace

FolderTree::~FolderTree()
{
    if (m_tree && IsWindow(m_host) && WxWidgetOf(m_host))
        m_tree->Destroy();
}

bool FolderTree::Create(HWND host, const std::string& root)
{
    wxWindow* widget = host ? WxWidgetOf(host) : nullptr;
    if (!widget || (m_tree && IsWindow(m_host)))
        return false;
    m_host = host;
    m_tree = new WxFolderTree(widget, root, wxPoint(0, 0), widget->GetClientSize());
    widget->Bind(wxEVT_SIZE, [widget](wxSizeEvent& e) {
        for (wxWindow* child : widget->GetChildren())
            child->SetSize(widget->GetClientSize());
        e.Skip();
    });
    m_tree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& e) {
        if (onSelect)
            onSelect(m_tree->PathOf(e.GetItem()));
    });
    m_tree->Bind(wxEVT_TREE_BEGIN_DRAG, [this](wxTreeEvent& e) {
        // The toolkit's own drag of tree items is not started: a file drag
        // may be.
        std::string folder = m_tree->PathOf(e.GetItem());
        if (folder.empty() || !onBeginDrag)
            return;
        m_tree->SelectItem(e.GetItem());
        onBeginDrag(folder);
    });
    // The host is the dialog's control: the keyboard focus it gets goes on
    // to the tree, and Tab leaves the tree for the host's neighbours.
    widget->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { m_tree->SetFocus(); });
    m_tree->Bind(wxEVT_CHAR_HOOK, [widget](wxKeyEvent& e) {
        if (e.GetKeyCode() != WXK_TAB || e.ControlDown() || e.AltDown()) {
            e.Skip();
            return;
        }
        if (wxWindow* next = NextTabStop(widget, !e.ShiftDown()))
            next->SetFocus();
    });
    m_tree->Show(true);
    return true;
}

bool FolderTree::SelectFolder(const std::string& path)
{
    return m_tree && m_tree->SelectFolder(path);
}

std::string FolderTree::SelectedFolder() const
{
    return m_tree ? m_tree->SelectedPath() : "";
}

bool FolderTree::FolderRowRect(const std::string& path, RECT* screen)
{
    wxTreeItemId item = m_tree ? m_tree->Reveal(path) : wxTreeItemId();
    wxRect r;
    if (!item.IsOk())
        return false;
    m_tree->EnsureVisible(item);
    if (!m_tree->GetBoundingRect(item, r, true))
        return false;
    wxPoint origin = m_tree->ClientToScreen(r.GetTopLeft());
    *screen = RECT{origin.x, origin.y, origin.x + r.width, origin.y + r.height};
    return true;
}

} // namespace ui
