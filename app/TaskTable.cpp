/*
 * Describes the tasks in constant tables: one row per task, plus a caption and a display order for
 * each of the four groups. A new task needs both a row in kTasks and a place in its group's order,
 * because the pane walks the orders and then looks up each row.
 */
#include "app/TaskTable.h"

namespace {

// Rows are found by their index field, not by position; 17 and 18 have no row.
// CTasksPaneView::OnCommand spells out the two extra commands itself, so a change to one belongs
// in both places.
const TaskInfo kTasks[] = {
    {TASK_RADIO, 2072, "HideIRadio", 0, true, 2498},
    {TASK_CAPTURE, 2070, "HideCapture", 0, true, 32848},
    {TASK_EDIT, 2069, "HideEdit", 0, true, 0},
    {TASK_COPYCD, 2068, "HideCopyCD", 0, true, 0},
    {TASK_CONVERT, 2071, "HideConvert", 0, true, 0},
    {5, 0, "HideDummy", 1, false, 0},
    {TASK_BURN, 2067, "HideRecord", 0, true, 0},
    {7, 0, "HideCustomURL", 3, false, 0},
    {TASK_PLAYER, 2073, "HidePlayer", 1, false, 0},
    {TASK_ONLINE_SEARCH, 2084, "HideGlobalSearch", 1, false, 0},
    {TASK_ERASE, 2074, "HideEraseRW", 1, true, 0},
    {TASK_LABEL_EDITOR, 2075, "HideEtikora", 1, false, 0},
    {TASK_RIPPER, 2077, "HideProfiles", 0, true, 0},
    {TASK_GENERAL, 2076, "HideGeneral", 2, true, 0},
    {TASK_VIEW, 2078, "HideView", 2, true, 0},
    {TASK_HELP, 2079, "HideHelp", 3, false, 0},
    {TASK_UPDATE, 2080, "HideUpdate", 3, true, 0},
    {TASK_ABOUT, 2083, "HideAbout", 3, true, 0},
};

} // namespace

const TaskInfo* FindTaskInfo(int index)
{
    for (const TaskInfo& task : kTasks)
        if (task.index == index)
            return &task;
    return nullptr;
}

UINT TaskGroupCaption(int group)
{
    static const UINT captions[] = {2006, 2009, 2011, 2015};
    return group >= 0 && group < 4 ? captions[group] : 0;
}

const std::vector<int>& TaskGroupOrder(int group)
{
    // Tasks 5 and 7 stand in the orders, but their caption of 0 makes CTasksPaneView::AddTask pass
    // over them.
    static const std::vector<int> orders[] = {{TASK_RADIO, TASK_RIPPER, TASK_CAPTURE, TASK_EDIT, TASK_CONVERT,
                                               TASK_BURN, TASK_COPYCD},
                                              {TASK_PLAYER, TASK_ONLINE_SEARCH, 5, TASK_ERASE, TASK_LABEL_EDITOR},
                                              {TASK_GENERAL, TASK_VIEW},
                                              {TASK_HELP, TASK_UPDATE, 7, TASK_ABOUT}};
    static const std::vector<int> none;
    return group >= 0 && group < 4 ? orders[group] : none;
}
