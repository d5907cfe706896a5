// The track filter's dialog (template 147): the entries as rows of a list
// edited in place (tag and relation drop-downs, the text), a tool bar that
// adds and deletes rows, and the check box that switches the filter on.
// OK replaces the filter's entries; Cancel leaves them.
#pragma once

#include "platform/ui/ToolBar.h"
#include "platform/ui/ToolTipCtrl.h"
#include "vrx/VRXResizeableDialog.h"
#include "vrx/controls/XListCtrl.h"

#include <string>
#include <vector>

class RadioFilterList;

constexpr UINT IDD_RADIO_FILTER = 147;
constexpr UINT IDC_FILTER_LIST = 1200;
constexpr UINT IDC_FILTER_TOOLBAR = 1201;
constexpr UINT IDC_FILTER_ENABLED = 1202;
constexpr UINT ID_FILTER_ADD = 32817;
constexpr UINT ID_FILTER_DELETE = 32818;

// Registers template 147 (once at start-up).
void RegisterRadioFilterDialog();

class CDlgRadioFilter : public CVRXResizeableDialog {
public:
    CDlgRadioFilter(CWnd* parent, RadioFilterList& filter);

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    CXListCtrl& GetList() { return m_list; }
    CToolBar& GetToolBar() { return m_toolBar; }
    // Appends a row (tag "Artista", relation "Contenidos", an empty text).
    int AddRow(LONG tag = 0, LONG excludes = 0, const std::string& text = {});
    void DeleteSelectedRows();

private:
    void CreateList();

    RadioFilterList& m_filter;
    CXListCtrl m_list;
    CToolBar m_toolBar;
    CToolTipCtrl m_toolTip;
    std::vector<std::string> m_tagNames;
    std::vector<std::string> m_relationNames;
};
