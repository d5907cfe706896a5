/*
 * Turns a dialog's existing edit into a path field with a browse button and ties it to the
 * dialog's data exchange. The first loading DDX_FileOrFolder attaches the object to the edit and
 * creates the button; from then on the edit's own window messages drive the button. Browse settles
 * title and filter, then runs the chooser of the mode, which writes into the edit only on success.
 * Choosers and checks share m_nFlags, so DDX_FileOrFolder, which sets it, has to run before
 * DDV_FileOrFolder.
 */
#include "vrx/controls/VRXEditFileOrFolder.h"

#include "platform/win/StringTable.h"
#include "vrx/VRXFileTool.h"
#include "vrx/VRXVisualManager.h"
#include "vrx/VrxMessageBox.h"
#include "vrx/controls/VRXControlResources.h"
#include "vrx/controls/VRXGetFilenameDlg.h"

const UINT CVRXEditFileOrFolder::s_uiRegMsgId_OnClick =
    RegisterWindowMessage("CVRXEditFileOrFolder::s_uiRegMsgId_OnClick");
const UINT CVRXEditFileOrFolder::s_uiRegMsgId_Clicked =
    RegisterWindowMessage("CVRXEditFileOrFolder::s_uiRegMsgId_Clicked");

namespace {

// Together these are 0x1, 0x40 and 0x200, which give 0x241.
constexpr UINT kDefaultBrowseFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;

// One trailing "/" less; the root keeps it.
std::string withoutTrailingSlash(const std::string& path)
{
    if (path.size() > 1 && path.back() == '/')
        return path.substr(0, path.size() - 1);
    return path;
}

// MoveWindow places a child in its parent's client coordinates, whereas GetWindowRect gives screen
// coordinates. The window must have a parent.
RECT rectInParent(const CWnd& window)
{
    RECT r;
    window.GetWindowRect(&r);
    window.GetParent()->ScreenToClient(&r);
    return r;
}

} // namespace

CVRXEditFileOrFolder::CVRXEditFileOrFolder(BOOL folderMode, UINT browseFlags)
    : m_nFlags(folderMode ? browseFlags : 0), m_bFolderMode(folderMode)
{
    RegisterControlResources();
}

void CVRXEditFileOrFolder::AttachToDialogItem(CWnd* dialog, int id)
{
    HWND edit = dialog ? ::GetDlgItem(dialog->GetSafeHwnd(), id) : nullptr;
    // The class is compared before subclassing, so a control of another class is rejected
    // untouched. A null dialog or a missing id ends in the same exception.
    if (!edit || GetWindowClass(edit) != "Edit" || !SubclassWindow(edit))
        throw CNotSupportedException{};
    ModifyStyleEx(0, WS_EX_TRANSPARENT);
    CreateButton();
}

// The edit gives up its height at the right for a square button.
void CVRXEditFileOrFolder::CreateButton()
{
    RECT r = rectInParent(*this);
    int h = RectHeight(r);
    // An edit from 10 to 210 with height 20 becomes 179 wide and ends at 189; the button takes 190
    // to 210. The move itself sends WM_MOVE and WM_SIZE, which FollowEdit ignores because there is
    // no button yet.
    MoveWindow(r.left, r.top, (r.right - h) - r.left - 1, h);
    CWnd* parent = GetParent();
    HWND button = ::CreateWindowEx(0, "Button", LoadStringResource(IDS_MODIFY_BUTTON).c_str(),
                                   WS_VISIBLE | WS_CHILD | WS_TABSTOP | WS_GROUP, r.right - h, r.top, h, h,
                                   parent->GetSafeHwnd(), IDC_VRX_MODIFY_BUTTON, nullptr);
    m_Button.SubclassWindow(button);
    m_Button.m_pEdit = this;
    // The caption is cleared only for a skin set on this edit; with the common skin the button
    // keeps its text.
    if (m_nButtonSkinId) {
        m_Button.SetSkin(m_nButtonSkinId, 2);
        m_Button.SetWindowText("");
    } else {
        m_Button.SetSkin(CVRXVisualManager::GetInstance().GetButtonSkinId(), 7);
    }
    m_Button.::CWnd::SetFont(parent->GetFont());
    m_Button.SetToolTip(IDS_MODIFY_BUTTON_TIP);
}

void CVRXEditFileOrFolder::FollowEdit()
{
    if (!m_Button.GetSafeHwnd())
        return;
    RECT edit = rectInParent(*this), button = rectInParent(m_Button);
    // Only the position follows; the button keeps its size. Whoever resizes the edit must leave
    // room for the button to the right of it.
    m_Button.MoveWindow(edit.right, edit.top, RectWidth(button), RectHeight(button));
}

BOOL CVRXEditFileOrFolder::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // These cases only add work for the button: each message still goes on to CWnd, so the edit
    // handles it as usual.
    switch (message) {
    case WM_MOVE:
    case WM_SIZE: FollowEdit(); break;
    case WM_ENABLE:
        if (m_Button.GetSafeHwnd())
            m_Button.EnableWindow(static_cast<BOOL>(wParam));
        break;
    case WM_SHOWWINDOW:
        if (m_Button.GetSafeHwnd())
            m_Button.ShowWindow(wParam ? SW_SHOW : SW_HIDE);
        break;
    default: break;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

void CVRXEditFileOrFolder::PrepareTitleAndFilter()
{
    // A title id overrides m_strTitle at every call. Without one, a title that is already set
    // stays, and the default of the mode fills an empty one.
    if (m_nTitleId)
        m_strTitle = LoadStringResource(m_nTitleId);
    else if (m_strTitle.empty())
        m_strTitle = LoadStringResource(m_bFolderMode ? IDS_SELECT_FOLDER : IDS_SELECT_FILE);
    if (m_bFolderMode)
        return;
    if (m_nTitleId)
        m_strFilter = LoadStringResource(m_nFilterId);
    else if (!m_bOwnFilter)
        m_strFilter = LoadStringResource(IDS_ALL_FILES_FILTER);
}

void CVRXEditFileOrFolder::Browse()
{
    PrepareTitleAndFilter();
    if (m_bFolderMode)
        BrowseForFolder();
    else
        BrowseForFile();
    // This runs after a cancelled choice too. BrowseForFolder and BrowseForFile do not repaint the
    // parent when called directly.
    RECT area = rectInParent(*this);
    GetParent()->InvalidateRect(&area);
}

BOOL CVRXEditFileOrFolder::BrowseForFolder()
{
    std::string start = GetWindowText();
    if (start.empty())
        start = m_strDefaultFolder;
    // The default stays in the member and contains bit 1, which DDV_FileOrFolder reads as
    // VRXFF_FOLDER_MUST_EXIST. The next DDX_FileOrFolder replaces it with the caller's flags.
    if (m_nFlags == 0)
        m_nFlags = kDefaultBrowseFlags;
    std::string chosen;
    if (!CVRXFileTool::BrowseForFolder(chosen, m_strTitle, "", start, m_nFlags, m_hWnd))
        return FALSE;
    SetWindowText(chosen);
    return TRUE;
}

// A name without extension gets the default name (or "x") so the dialog
// proposes a file, also in a folder the edit holds.
BOOL CVRXEditFileOrFolder::BrowseForFile()
{
    std::string text = GetWindowText();
    DWORD flags = OFN_HIDEREADONLY;
    if (m_nFlags & VRXFF_FILE_CONFIRM_OVERWRITE)
        flags |= OFN_OVERWRITEPROMPT;
    if (m_nFlags & VRXFF_FILE_MUST_EXIST)
        flags |= OFN_FILEMUSTEXIST;
    if (GetFileNameOfPath(text).find('.') == std::string::npos)
        text += m_strDefaultName.empty() ? "x" : m_strDefaultName;
    CVRXGetFilenameDlg dialog(TRUE, m_strDefaultName.empty() ? nullptr : m_strDefaultName.c_str(), text.c_str(),
                              flags, m_strFilter.c_str(), GetParent());
    dialog.m_strTitle = m_strTitle;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    SetWindowText(dialog.GetPathName());
    return TRUE;
}

void DDX_FileOrFolder(CDataExchange* pDX, int id, CVRXEditFileOrFolder& edit, std::string& value, UINT flags)
{
    HWND control = pDX->PrepareEditCtrl(id);
    // Only the first load attaches; later ones find a window handle. The control handle fetched
    // above stays valid, since subclassing changes the window procedure and not the handle.
    if (!pDX->m_bSaveAndValidate && !edit.GetSafeHwnd())
        edit.AttachToDialogItem(pDX->m_pDlgWnd, id);
    edit.m_nFlags = flags;
    if (pDX->m_bSaveAndValidate) {
        std::string text = GetWindowTextString(control);
        value = edit.m_bFolderMode ? withoutTrailingSlash(text) : text;
    } else {
        SetWindowText(control, (edit.m_bFolderMode ? withoutTrailingSlash(value) : value).c_str());
    }
}

void DDV_FileOrFolder(CVRXEditFileOrFolder& edit, CDataExchange* pDX)
{
    if (!pDX->m_bSaveAndValidate)
        return;
    std::string text = edit.GetWindowText();
    // The mode has to be tested before the flags, because the value 1 means "confirm overwrite"
    // for files and "must exist" for folders.
    if (!edit.m_bFolderMode) {
        if ((edit.m_nFlags & VRXFF_FILE_MUST_EXIST) && !IsFile(text)) {
            AfxMessageBox(IDS_SELECT_VALID_FILE, MB_OK);
            pDX->Fail();
        }
        // The question appears only if the flag is set and the file exists. Any answer but Yes
        // fails the exchange.
        if ((edit.m_nFlags & VRXFF_FILE_CONFIRM_OVERWRITE) && IsFile(text) &&
            AfxMessageBox(FormatInsert(LoadStringResource(IDS_FILE_EXISTS_REPLACE), {text}),
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
            pDX->Fail();
    } else if ((edit.m_nFlags & VRXFF_FOLDER_MUST_EXIST) && !IsDirectory(withoutTrailingSlash(text))) {
        AfxMessageBox(IDS_SELECT_VALID_FOLDER, MB_OK);
        pDX->Fail();
    }
}

void DDX_Enable(CDataExchange* pDX, int id, BOOL enable)
{
    // Without a dialog or a control of this id nothing happens.
    if (HWND control = pDX->m_pDlgWnd ? ::GetDlgItem(pDX->m_pDlgWnd->GetSafeHwnd(), id) : nullptr)
        EnableWindow(control, enable);
}
