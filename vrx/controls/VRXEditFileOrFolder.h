// An edit for a file or folder path with a "…" button at its right end that
// opens the folder browser (folder mode) or the file dialog (file mode) and
// writes the choice into the edit. It attaches over a template's edit at
// the form's first data exchange; the button follows the edit when it is
// moved, enabled, disabled, shown or hidden.
#pragma once

#include "platform/ui/DataExchange.h"
#include "vrx/controls/VRXModifyButton.h"

#include <string>

// Checks of DDV_FileOrFolder (the flags member).
constexpr UINT VRXFF_FILE_CONFIRM_OVERWRITE = 1; // file mode
constexpr UINT VRXFF_FILE_MUST_EXIST = 2;        // file mode
constexpr UINT VRXFF_FILE_OLD_STYLE = 4;         // file mode: no effect on the desktop's chooser
constexpr UINT VRXFF_FOLDER_MUST_EXIST = 1;      // folder mode

class CVRXEditFileOrFolder : public CWnd {
public:
    static const UINT s_uiRegMsgId_OnClick;
    static const UINT s_uiRegMsgId_Clicked;

    // The browse flags are kept in folder mode only.
    CVRXEditFileOrFolder(BOOL folderMode, UINT browseFlags);

    // Takes over the dialog's edit and places the button right of it;
    // throws CNotSupportedException when the edit cannot be taken over.
    void AttachToDialogItem(CWnd* dialog, int id);
    // The chooser of the mode; the edit's area of the parent is repainted.
    void Browse();
    BOOL BrowseForFolder();
    BOOL BrowseForFile();

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    UINT m_nTitleId = 0;
    UINT m_nFilterId = 0;
    CVRXModifyButton m_Button;
    // Folder mode: the browser's flags (0 meaning 0x241); both modes: the
    // checks of DDV_FileOrFolder. Set by every DDX_FileOrFolder.
    UINT m_nFlags;
    std::string m_strTitle;
    std::string m_strFilter;
    std::string m_strDefaultName;
    std::string m_strDefaultFolder;
    BOOL m_bFolderMode;
    UINT m_nButtonSkinId = 0;
    BOOL m_bOwnFilter = FALSE;

private:
    void CreateButton();
    void FollowEdit();
    void PrepareTitleAndFilter();
};

// Binds the edit over control id to the text: folder mode drops one
// trailing "/" (the root "/" stays), file mode copies the text unchanged.
void DDX_FileOrFolder(CDataExchange* pDX, int id, CVRXEditFileOrFolder& edit, std::string& value, UINT flags);
// The checks of the edit's flags; a failed one fails the exchange.
void DDV_FileOrFolder(CVRXEditFileOrFolder& edit, CDataExchange* pDX);
void DDX_Enable(CDataExchange* pDX, int id, BOOL enable);
