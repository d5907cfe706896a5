#include "platform/ui/FolderBrowser.h"

#include "platform/ui/Window.h"
#include "platform/ui/WxDc.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <filesystem>
#include <strings.h>
#include <vector>

namespace fs = std::filesystem;

struct ITEMIDLIST {
    std::string path;
};

LPITEMIDLIST ILCreateFromPath(const std::string& path)
{
    std::error_code ec;
    if (path.empty() || !fs::is_directory(path, ec))
        return nullptr;
    fs::path absolute = fs::absolute(path, ec);
    if (ec)
        return nullptr;
    std::string normal = absolute.lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return new ITEMIDLIST{normal};
}

BOOL SHGetPathFromIDList(LPCITEMIDLIST item, std::string& path)
{
    std::error_code ec;
    if (!item || !fs::is_directory(item->path, ec))
        return FALSE;
    path = item->path;
    return TRUE;
}

void ILFree(LPITEMIDLIST item)
{
    delete item;
}

namespace {

std::function<void(ui::FolderBrowserDriver&)>& browserHook()
{
    static std::function<void(ui::FolderBrowserDriver&)> hook;
    return hook;
}

bool isBelow(const std::string& path, const std::string& root)
{
    return path == root || root == "/" || path.starts_with(root + "/");
}

std::string childPath(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The folders in a folder, hidden ones (names beginning with a dot) left out.
std::vector<std::string> subfolders(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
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

class FolderBrowserDialog : public wxDialog, public ui::FolderBrowserDriver {
public:
    FolderBrowserDialog(wxWindow* parent, const BROWSEINFO& info, const std::string& root);
    ~FolderBrowserDialog() override { DestroyWindow(m_proxy); }
    LPITEMIDLIST Run();

    std::string Selection() const override { return pathOf(m_tree->GetSelection()); }
    std::string StatusText() const override { return m_status ? m_status->GetLabel().utf8_string() : ""; }
    bool Select(const std::string& path) override;
    bool TypeFolder(const std::string& text) override;
    void PressOk() override { press(FindWindow(wxID_OK)); }
    void PressCancel() override { press(FindWindow(wxID_CANCEL)); }

private:
    static LRESULT proxyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void fill(const wxTreeItemId& item);
    std::string pathOf(const wxTreeItemId& item) const;
    std::string chosenPath() const;
    void notify(UINT message, LPARAM lParam);
    void press(wxWindow* button);

    BROWSEINFO m_info;
    std::string m_root;
    std::string m_choice;
    HWND m_proxy = nullptr;
    wxTreeCtrl* m_tree;
    wxStaticText* m_status = nullptr;
    wxTextCtrl* m_edit = nullptr;
};

FolderBrowserDialog::FolderBrowserDialog(wxWindow* parent, const BROWSEINFO& info, const std::string& root)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("Buscar carpeta"), wxDefaultPosition, wxSize(380, 440),
               wxDEFAULT_DIALOG_STYLE | ((info.ulFlags & BIF_NEWDIALOGSTYLE) ? wxRESIZE_BORDER : 0)),
      m_info(info), m_root(root)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (info.lpszTitle && *info.lpszTitle)
        sizer->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(info.lpszTitle)), 0, wxEXPAND | wxALL, 8);
    if (info.ulFlags & BIF_STATUSTEXT) {
        m_status = new wxStaticText(this, wxID_ANY, "");
        sizer->Add(m_status, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    }
    m_tree = new wxTreeCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTR_DEFAULT_STYLE | wxTR_SINGLE);
    sizer->Add(m_tree, 1, wxEXPAND | wxALL, 8);
    if (info.ulFlags & BIF_EDITBOX) {
        m_edit = new wxTextCtrl(this, wxID_ANY);
        sizer->Add(m_edit, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    }
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizer(sizer);

    wxTreeItemId top = m_tree->AddRoot(wxString::FromUTF8(root), -1, -1, new FolderData(root));
    m_tree->SetItemHasChildren(top, true);
    m_tree->Bind(wxEVT_TREE_ITEM_EXPANDING, [this](wxTreeEvent& e) { fill(e.GetItem()); });
    m_tree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& e) {
        ITEMIDLIST item{pathOf(e.GetItem())};
        if (m_edit)
            m_edit->ChangeValue(wxString::FromUTF8(item.path));
        notify(BFFM_SELCHANGED, reinterpret_cast<LPARAM>(&item));
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_choice = chosenPath();
        EndModal(wxID_OK);
    }, wxID_OK);

    [[maybe_unused]] static const bool registered =
        (RegisterWindowClass("FolderBrowserCallbackTarget", &proxyProc), true);
    m_proxy = CreateWindowEx(0, "FolderBrowserCallbackTarget", "", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, nullptr);
    SetWindowLongPtr(m_proxy, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_tree->SelectItem(top);
}

LPITEMIDLIST FolderBrowserDialog::Run()
{
    notify(BFFM_INITIALIZED, 0);
    CallAfter([this] {
        if (auto& hook = browserHook())
            hook(*this);
    });
    if (ShowModal() != wxID_OK)
        return nullptr;
    return new ITEMIDLIST{m_choice};
}

// The callback's messages arrive at a window of the program's own, which
// hands them to the dialog.
LRESULT FolderBrowserDialog::proxyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<FolderBrowserDialog*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case BFFM_SETSELECTIONA:
        return wParam && lParam && self->Select(reinterpret_cast<const char*>(lParam));
    case BFFM_SETSTATUSTEXTA:
        if (self->m_status && lParam)
            self->m_status->SetLabel(wxString::FromUTF8(reinterpret_cast<const char*>(lParam)));
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

void FolderBrowserDialog::fill(const wxTreeItemId& item)
{
    if (!item.IsOk() || m_tree->GetChildrenCount(item, false) > 0)
        return;
    std::string folder = pathOf(item);
    std::vector<std::string> names = subfolders(folder);
    for (const std::string& name : names) {
        wxTreeItemId child = m_tree->AppendItem(item, wxString::FromUTF8(name), -1, -1,
                                                new FolderData(childPath(folder, name)));
        m_tree->SetItemHasChildren(child, true); // known once it is opened
    }
    if (names.empty())
        m_tree->SetItemHasChildren(item, false);
}

std::string FolderBrowserDialog::pathOf(const wxTreeItemId& item) const
{
    auto* data = item.IsOk() ? static_cast<FolderData*>(m_tree->GetItemData(item)) : nullptr;
    return data ? data->Path() : "";
}

bool FolderBrowserDialog::Select(const std::string& path)
{
    LPITEMIDLIST item = ILCreateFromPath(path);
    std::string target = item ? item->path : "";
    ILFree(item);
    if (target.empty() || !isBelow(target, m_root))
        return false;
    wxTreeItemId node = m_tree->GetRootItem();
    while (pathOf(node) != target) {
        fill(node);
        wxTreeItemIdValue cookie;
        wxTreeItemId child = m_tree->GetFirstChild(node, cookie);
        while (child.IsOk() && !isBelow(target, pathOf(child)))
            child = m_tree->GetNextChild(node, cookie);
        if (!child.IsOk())
            return false;
        m_tree->Expand(node);
        node = child;
    }
    m_tree->EnsureVisible(node);
    m_tree->SelectItem(node);
    return true;
}

bool FolderBrowserDialog::TypeFolder(const std::string& text)
{
    if (!m_edit)
        return false;
    m_edit->ChangeValue(wxString::FromUTF8(text));
    return true;
}

// A folder typed into the edit line (absolute, or relative to the
// selection) when it exists below the root; else the selected folder.
std::string FolderBrowserDialog::chosenPath() const
{
    std::string selection = Selection();
    std::string typed = m_edit ? m_edit->GetValue().utf8_string() : "";
    if (typed.empty() || typed == selection)
        return selection;
    LPITEMIDLIST item = ILCreateFromPath(typed.front() == '/' ? typed : childPath(selection, typed));
    std::string path = item && isBelow(item->path, m_root) ? item->path : selection;
    ILFree(item);
    return path;
}

void FolderBrowserDialog::notify(UINT message, LPARAM lParam)
{
    if (m_info.lpfn)
        m_info.lpfn(m_proxy, message, lParam, m_info.lParam);
}

void FolderBrowserDialog::press(wxWindow* button)
{
    if (!button || !button->IsEnabled())
        return;
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

} // namespace

LPITEMIDLIST SHBrowseForFolder(const BROWSEINFO* info)
{
    if (!info || !wxTheApp)
        return nullptr;
    std::string root = info->pidlRoot ? info->pidlRoot->path : "/";
    FolderBrowserDialog dialog(WxWidgetOf(info->hwndOwner), *info, root);
    return dialog.Run();
}

namespace ui {

void SetFolderBrowserHook(std::function<void(FolderBrowserDriver&)> hook)
{
    browserHook() = std::move(hook);
}

} // namespace ui
