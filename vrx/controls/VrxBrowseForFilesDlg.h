// The program's picker of many files (and, in folders mode, folders) from
// several folders: a folder tree and the chosen folder's files above, the
// collected files below. Files are collected by double-clicking or
// dragging them down, or by dropping them from the desktop; rows leave with
// Delete or by being dragged out. OK returns the collected paths. Each
// calling form (owner dialog id) gets back the folder it showed last.
#pragma once

#include "platform/ui/FolderTree.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/ToolTipCtrl.h"
#include "vrx/VRXResizeableWnd.h"
#include "vrx/VRXSkinButton.h"
#include "vrx/controls/VRXFileDragSource.h"
#include "vrx/controls/VRXFileDropTarget.h"
#include "vrx/controls/VrxBCGShellList.h"
#include "vrx/controls/VrxBrowsedFile.h"
#include "vrx/controls/VrxFolderSizes.h"
#include "vrx/controls/VrxListDragOut.h"
#include "vrx/controls/VrxListView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CVrxBrowseForFilesDlg : public CVRXResizeableDialog {
public:
    enum : UINT {
        IDD = 28056,
        IDC_SELECTED_LABEL = 50030,
        IDC_SHELL_TREE = 50031,
        IDC_SHELL_LIST = 50032,
        IDC_TOTAL = 50033,
        IDC_SELECTED_LIST = 50034,
    };
    static constexpr UINT WM_FILES_DROPPED = WM_USER + 106;

    // filter: extensions with their dots (".wav.mp3"), empty for every file.
    CVrxBrowseForFilesDlg(const std::string& extensionFilter, CWnd* parent, bool allowDuplicates, UINT ownerDialogId);
    ~CVrxBrowseForFilesDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // Adds the path as a row (unless it is there and duplicates are not
    // allowed: then its row is selected).
    void AddPath(const std::string& path);
    // The drop target's filter (userData the dialog).
    static bool AcceptsDroppedFile(void* dialog, const std::string& path);

    CVrxBCGShellList& ShellList() { return m_shellList; }
    CVrxListView& SelectedList() { return m_selectedList; }
    ui::FolderTree& ShellTree() { return m_tree; }
    CVRXFileDropTarget* DropTarget() const { return m_dropTarget.get(); }
    const std::vector<CVrxBrowsedFile>& Rows() const { return m_rows; }
    bool IsDraggingRows() const { return m_rowDrag.IsDragging(); }

    // Filled by OK: the rows' paths in row order.
    std::vector<std::string> m_results;
    // The folder shown first; empty: the one this owner showed last.
    std::string m_strInitialFolder;
    bool m_bFoldersMode = false;
    // Skins of OK and Cancel; 0: the visual manager's button skin.
    UINT m_uiOkSkin = 0;
    UINT m_uiCancelSkin = 0;
    // What the shell list shows; folders mode callers add SHCONTF_FOLDERS.
    DWORD m_dwShellItemTypes = SHCONTF_NONFOLDERS;
    // The window icon's image id; 0: none.
    UINT m_uiIconId = 0;

private:
    void InitLists();
    void BindLayout();
    std::string RememberedFolder() const;
    void RememberFolder(const std::string& folder) const;
    void AddShellSelection();
    void OnFilesDropped(const CVRXFileDropTarget& target);
    void RemoveSelectedRows();
    void OnFolderSized(const std::string& folder, ULONGLONG size);
    void UpdateTotal();
    BOOL OnNotify(const NMHDR& header);
    void DragShellItems(const NMLISTVIEW& notification);
    void DragTreeFolder(const std::string& folder);

    CVrxExtensionFilter m_filter;
    bool m_bAllowDuplicates;
    UINT m_uiOwnerDialogId;
    ui::FolderTree m_tree;
    CVrxBCGShellList m_shellList;
    CVrxListView m_selectedList;
    std::vector<CVrxBrowsedFile> m_rows;
    // Measures the collected folders while the dialog shows; stopped and
    // joined as its window goes.
    std::optional<CVrxFolderSizes> m_folderSizes;
    // The icons the lower list holds a copy of.
    int m_nSelectedListImages = -1;
    CVRXFileDragSource m_dragSource;
    std::unique_ptr<CVRXFileDropTarget> m_dropTarget;
    CToolTipCtrl m_tooltips;
    CVRXSkinButton m_okButton;
    CVRXSkinButton m_cancelButton;
    // Rows dragged out of the lower list.
    CVrxListDragOut m_rowDrag;
    std::vector<double> m_shellColumnShares{1, 0, 0, 0};
    std::vector<double> m_selectedColumnShares{0, 0.5, 0.5, 0, 0};
};
