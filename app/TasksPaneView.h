// The left pane of the main window: the task pane with the four groups of
// the task table and, under it, the visualisation. Creates every task
// form, hides the tasks the user switched off, switches between the forms,
// remembers the last task and goes back to the previous one.
#pragma once

#include "app/TaskTable.h"
#include "app/WndVisu.h"
#include "vrx/VRXSplitterWnd.h"
#include "vrx/VRXTasksPane.h"

#include <memory>
#include <string>
#include <vector>

class CMainFrame;
class CDSLibHttpRadio2;

constexpr UINT IDB_TASK_ICONS = 201;
constexpr UINT ID_OPEN_STATION_DIRECTORY = 2462;
constexpr UINT ID_STATION_DIRECTORY_SEARCH = 2276;

struct TaskPaneEntry {
    std::string caption;
    int task = -1;
    UINT command = 0;
    int paneTask = -1;  // the pane's handle, -1 until added
    int icon = -1;
    int viewIndex = -1; // in the splitter's second pane, -1 without a form
};

struct TaskPaneGroup {
    std::string caption;
    int group = -1;
    int paneGroup = -1;
    std::vector<TaskPaneEntry> entries;
};

// Where the pane and the visualisation go in a view of cx by cy.
struct TasksPaneLayout {
    int paneHeight = 0;
    RECT visu{0, 0, 0, 0};
};
// visuType -1: the visualisation is closed (only its top 20 pixels show).
TasksPaneLayout ComputeTasksPaneLayout(int cx, int cy, bool showVisu, int visuType, bool fullScreen);

class CTasksPaneView : public CWnd {
public:
    CTasksPaneView(CMainFrame* frame, CVRXSplitterWnd* splitter);
    ~CTasksPaneView() override;

    // The one view, while it exists.
    static CTasksPaneView* GetInstance();

    void BuildTaskPane();
    // 1 for a task without caption, E_FAIL when the group holds it already.
    int AddTask(int group, int task);
    void RefreshTaskPane();
    static BOOL IsTaskHidden(int task);
    static void SetTaskHidden(int task, BOOL hidden);
    TaskPaneEntry* FindTask(int task, int* groupPos = nullptr, int* paneTask = nullptr);
    HRESULT SwitchToTask(int task);
    HRESULT GoBack();
    CDSLibHttpRadio2* VisualizationSourceCallback();

    int GetCurrentTask() const { return m_nCurrentTask; }
    int GetPreviousTask() const { return m_nPreviousTask; }
    CVRXTasksPane& GetPane() { return m_pane; }
    CWndVisu* GetVisualization() const { return m_pVisu.get(); }
    const std::vector<TaskPaneGroup>& GetGroups() const { return m_groups; }

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void OnSize(int cx, int cy);
    bool OnCommand(UINT command);
    void OpenPlayer();
    void Paint();

    std::vector<TaskPaneGroup> m_groups;
    CVRXTasksPane m_pane;
    std::unique_ptr<CWndVisu> m_pVisu;
    CMainFrame* m_pFrame;
    CVRXSplitterWnd* m_pSplitter;
    int m_nCurrentTask = -1;
    int m_nPreviousTask = -1;
    BOOL m_bShowVisualization = TRUE;
};
