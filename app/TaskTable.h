// The program's tasks by index: caption (also the task's command), the
// profile key that hides it, its group, and what it runs. Tasks 5 and 7 have
// no caption and are never shown; an index of 20 or more is no task.
#pragma once

#include "platform/win/WinTypes.h"

#include <vector>

constexpr int kTaskCount = 20;

enum : int {
    TASK_RADIO = 0,
    TASK_CAPTURE = 1,
    TASK_EDIT = 2,
    TASK_COPYCD = 3,
    TASK_CONVERT = 4,
    TASK_BURN = 6,
    TASK_PLAYER = 8,
    TASK_ONLINE_SEARCH = 9,
    TASK_ERASE = 10,
    TASK_LABEL_EDITOR = 11,
    TASK_RIPPER = 12,
    TASK_GENERAL = 13,
    TASK_VIEW = 14,
    TASK_HELP = 15,
    TASK_UPDATE = 16,
    TASK_ABOUT = 19,
};

struct TaskInfo {
    int index;
    UINT caption;        // string id, 0 for none; also the task's command
    const char* hideKey; // profile value under the root: 1 hides the task
    int group;
    bool hasForm;        // a task form shows it (the others run something)
    UINT extraCommand;   // a second command that switches to it, 0 for none
};

// The row of a task index; null for none.
const TaskInfo* FindTaskInfo(int index);
// The caption string of group 0 to 3.
UINT TaskGroupCaption(int group);
// The tasks of a group in the order the pane adds them.
const std::vector<int>& TaskGroupOrder(int group);
