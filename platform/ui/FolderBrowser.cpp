/*
 * Shows a modal folder tree and returns the chosen folder as a newly allocated item.
 * SHBrowseForFolder builds the dialog on the stack; Run tells the callback that it is initialised,
 * enters the modal loop and wraps the choice that the OK handler stored. The callback is given the
 * handle of a hidden proxy window, whose procedure passes its messages back to the dialog. The
 * dialog is also the driver that the process-wide hook receives, so a test goes through the same
 * tree, edit line and buttons as a user.
 */
#include "platform/ui/FolderBrowser.h"

#include "platform/ui/ModalDialogs.h"
#include "platform/ui/Window.h"
#include "platform/ui/WxFolderTree.h"
#include "platform/ui/WxDc.h"
#include "platform/ui/WxText.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>

namespace fs = std::filesystem;

// Callers only see the incomplete type and hold pointers; the path is reached through the
// functions here.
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
    // Gives the path one spelling: "/tmp/a/../b/" becomes "/tmp/b". This works on the text alone
    // and does not resolve symbolic links. The loop stops at one character, so the root stays "/".
    std::string normal = absolute.lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return new ITEMIDLIST{normal};
}

BOOL SHGetPathFromIDList(LPCITEMIDLIST item, std::string& path)
{
    std::error_code ec;
    // The folder is looked up again at each call, since it may have been removed after the item
    // was made. On failure the caller's path is left unchanged.
    if (!item || !fs::is_directory(item->path, ec))
        return FALSE;
    path = item->path;
    return TRUE;
}

void ILFree(LPITEMIDLIST item)
{
    // Deleting null does nothing, so callers can pass the result of a failed ILCreateFromPath, as
    // chosenPath does.
    delete item;
}

namespace {

std::function<void(ui::FolderBrowserDriver&)>& browserHook()
{
    static std::function<void(ui::FolderBrowserDriver&)> hook;
    return hook;
}

class FolderBrowserDialog : public wxDialog, public ui::FolderBrowserDriver {
public:
    FolderBrowserDialog(wxWindow* parent, const BROWSEINFO& info, const std::string& root);
    // The proxy goes before the members and child controls do, so its procedure cannot be reached
    // with a dialog that is half gone.
    ~FolderBrowserDialog() override { DestroyWindow(m_proxy); }
    LPITEMIDLIST Run();

    std::string Selection() const override { return m_tree->SelectedPath(); }
    std::string StatusText() const override { return m_status ? m_status->GetLabel().utf8_string() : ""; }
    bool Select(const std::string& path) override { return m_tree->SelectFolder(path); }
    bool TypeFolder(const std::string& text) override;
    void PressOk() override { press(FindWindow(wxID_OK)); }
    void PressCancel() override { press(FindWindow(wxID_CANCEL)); }

private:
    static LRESULT proxyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    std::string chosenPath() const;
    void notify(UINT message, LPARAM lParam);
    void press(wxWindow* button);

    BROWSEINFO m_info;
    // Written by the OK handler and read by Run after the modal loop; a cancelled dialog does not
    // use it.
    std::string m_choice;
    HWND m_proxy = nullptr;
    WxFolderTree* m_tree;
    // This and the edit line stay null unless their flag was given, so each use checks first.
    wxStaticText* m_status = nullptr;
    wxTextCtrl* m_edit = nullptr;
};

FolderBrowserDialog::FolderBrowserDialog(wxWindow* parent, const BROWSEINFO& info, const std::string& root)
    : wxDialog(parent, wxID_ANY, WxText("Buscar carpeta"), wxDefaultPosition, wxSize(380, 440),
               wxDEFAULT_DIALOG_STYLE | ((info.ulFlags & BIF_NEWDIALOGSTYLE) ? wxRESIZE_BORDER : 0)),
      m_info(info)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (info.lpszTitle && *info.lpszTitle)
        sizer->Add(new wxStaticText(this, wxID_ANY, WxText(info.lpszTitle)), 0, wxEXPAND | wxALL, 8);
    if (info.ulFlags & BIF_STATUSTEXT) {
        m_status = new wxStaticText(this, wxID_ANY, "");
        sizer->Add(m_status, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    }
    m_tree = new WxFolderTree(this, root);
    sizer->Add(m_tree, 1, wxEXPAND | wxALL, 8);
    if (info.ulFlags & BIF_EDITBOX) {
        m_edit = new wxTextCtrl(this, wxID_ANY);
        sizer->Add(m_edit, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    }
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizer(sizer);

    m_tree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& e) {
        // The item lives on the stack: the callback may read it during the call but must neither
        // keep nor free it.
        ITEMIDLIST item{m_tree->PathOf(e.GetItem())};
        if (m_edit)
            m_edit->ChangeValue(WxText(item.path));
        notify(BFFM_SELCHANGED, reinterpret_cast<LPARAM>(&item));
    });
    // The choice is taken before the loop ends. The event is not skipped, so this handler replaces
    // the toolkit's own for OK, while Cancel still gets the default one.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_choice = chosenPath();
        EndModal(wxID_OK);
    }, wxID_OK);

    // The static makes the registration happen once per process, however many browsers are opened;
    // the comma expression only supplies the value.
    [[maybe_unused]] static const bool registered =
        (RegisterWindowClass("FolderBrowserCallbackTarget", &proxyProc), true);
    m_proxy = CreateWindowEx(0, "FolderBrowserCallbackTarget", "", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, nullptr);
    // Messages sent during creation come before this pointer is set, which is why proxyProc checks
    // for null and uses the default procedure.
    SetWindowLongPtr(m_proxy, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Selecting the root can already run the handler bound above and through it the callback, so
    // the binding and the proxy have to be ready first.
    m_tree->SelectItem(m_tree->GetRootItem());
}

LPITEMIDLIST FolderBrowserDialog::Run()
{
    // Sent before the modal loop, so the callback can set the selection and status text before the
    // user can act.
    notify(BFFM_INITIALIZED, 0);
    CallAfter([this] {
        if (auto& hook = browserHook())
            hook(*this);
    });
    if (ui::RunToolkitDialog(*this) != wxID_OK)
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
        // A zero wParam would mean an item instead of a path text; it is refused with 0. Otherwise
        // the result tells whether the tree took the folder.
        return wParam && lParam && self->Select(reinterpret_cast<const char*>(lParam));
    case BFFM_SETSTATUSTEXTA:
        if (self->m_status && lParam)
            self->m_status->SetLabel(WxText(reinterpret_cast<const char*>(lParam)));
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

bool FolderBrowserDialog::TypeFolder(const std::string& text)
{
    if (!m_edit)
        return false;
    m_edit->ChangeValue(WxText(text));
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
    // With "/home/a" selected, "b" is looked for below that folder, while "/srv" is taken as it
    // stands. The item is null when no such folder exists.
    LPITEMIDLIST item = ILCreateFromPath(typed.front() == '/' ? typed : WxFolderTree::ChildPath(selection, typed));
    // The comparison uses the item's normalised path, not the typed text: with the root "/home",
    // typing "/home/../etc" is compared as "/etc" and gives way to the selection.
    std::string path = item && WxFolderTree::IsBelow(item->path, m_tree->Root()) ? item->path : selection;
    ILFree(item);
    return path;
}

void FolderBrowserDialog::notify(UINT message, LPARAM lParam)
{
    // The callback's return value is ignored; it answers by sending messages to the proxy handle
    // it gets here.
    if (m_info.lpfn)
        m_info.lpfn(m_proxy, message, lParam, m_info.lParam);
}

void FolderBrowserDialog::press(wxWindow* button)
{
    // A user could not click a disabled button, so neither can a driver.
    if (!button || !button->IsEnabled())
        return;
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    // The event is handled before this returns. As a command event it travels from the button up
    // to the dialog, where the OK handler is bound.
    button->GetEventHandler()->ProcessEvent(click);
}

} // namespace

LPITEMIDLIST SHBrowseForFolder(const BROWSEINFO* info)
{
    if (!info || !wxTheApp)
        return nullptr;
    // The caller keeps its root item; only the path is copied out of it.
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
