// The dialog "Organizar los favoritos" (template 150): the favourite groups
// as rows of a list, their names edited in place, with whether a station is
// in each; a tool bar adds and deletes rows. Each row knows its group by
// the group's bit, so OK renames and removes the groups by bit (the
// stations keep their groups by name) and creates the new rows' groups.
#pragma once

#include "platform/ui/ToolBar.h"
#include "platform/ui/ToolTipCtrl.h"
#include "vrx/VRXResizeableDialog.h"
#include "vrx/VRXSkinButton.h"
#include "vrx/controls/XListCtrl.h"

#include <string>

class CStationList;

constexpr UINT IDD_FAVORITES = 150;
constexpr UINT IDC_FAVORITES_LIST = 1259;
constexpr UINT IDC_FAVORITES_TOOLBAR = 1260;
constexpr UINT ID_FAVORITE_NEW = 32817;
constexpr UINT ID_FAVORITE_DELETE = 32818;

// Registers template 150 (once at start-up).
void RegisterFavoritesDialog();

class CFavoritesDlg : public CVRXResizeableDialog {
public:
    // With newGroup, a new group's row is added as soon as the dialog opens.
    CFavoritesDlg(CWnd* parent, CStationList& stations, bool newGroup = false);

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    CXListCtrl& GetList() { return m_list; }
    CToolBar& GetToolBar() { return m_toolBar; }
    // A row for a new group, last, selected and in name editing; -1 when
    // the list holds the most groups there can be.
    int AddGroupRow();
    void DeleteSelectedRows();
    // After OK: the bit of the last group created, 0 when none was.
    DWORD GetCreatedGroup() const { return m_created; }

private:
    int AddRow(const std::string& name, DWORD bit, bool inUse);
    std::string NewGroupName() const;

    CStationList& m_stations;
    bool m_newGroup;
    DWORD m_created = 0;
    CXListCtrl m_list;
    CToolBar m_toolBar;
    CToolTipCtrl m_toolTip;
    CVRXSkinButton m_ok;
    CVRXSkinButton m_cancel;
};
