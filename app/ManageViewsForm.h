// The view management form (task 14): which tasks the task pane shows, and
// the task the program starts with ("StartWithProjectType": the task + 1,
// 0 for the last used one).
#pragma once

#include "app/RivoFormView.h"
#include "vrx/VRXSkinButton.h"
#include "vrx/controls/XListCtrl.h"

#include <array>
#include <vector>

class CManageViewsForm : public CRivoFormView {
public:
    enum : UINT {
        IDD = 140,
        IDC_START_TASK = 1063, IDC_TASK_LIST = 1090, IDC_START_SECTION = 1091, IDC_SHOW_SECTION = 1092,
        IDC_DEFAULTS = 1015, IDC_UNDO = 1016, IDC_ACCEPT = 1093,
    };

    CManageViewsForm();

    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CWnd* activated, CWnd* deactivated) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    bool IsModified() const { return m_bModified; }
    // The task of each start-combo entry, "<Ultima vista>" (-1) first.
    const std::vector<int>& GetStartEntries() const { return m_startEntries; }
    CXListCtrl& GetTaskList() { return m_list; }

private:
    void FillList();
    void FillStartCombo();
    void SelectStartEntry();
    void ShowStoredSwitches();
    bool ComputeModified() const;
    // Writes the hidden switches and the start task.
    void Store();
    void SetModified(bool modified);
    bool OnCommand(UINT id, UINT code);

    int m_nStartTask = -1;
    bool m_bModified = false;
    std::vector<int> m_startEntries;
    CXListCtrl m_list;
    std::array<CVRXLabel, 2> m_sections;
    std::array<CVRXSkinButton, 3> m_buttons;
};

// The tasks the list offers, in task order, for the program folder's label
// editor, a help file and the installation's update switch.
std::vector<int> ViewableTasks(bool labelEditor, bool helpFile, bool updatesShown);
void RegisterManageViewsForm();
