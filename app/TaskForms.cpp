/*
 * Maps task indexes to form factories and holds the index that a form under construction reads.
 */
#include "app/TaskForms.h"


#include <map>

namespace {

std::map<int, TaskFormFactory>& table()
{
    static std::map<int, TaskFormFactory> forms;
    return forms;
}

int g_taskBeingCreated = -1;

} // namespace

void RegisterTaskForm(int task, TaskFormFactory factory)
{
    // A second registration for the same task replaces the first.
    table()[task] = std::move(factory);
}

void ClearTaskForms()
{
    table().clear();
}

std::unique_ptr<CRivoFormView> MakeTaskForm(int task)
{
    auto it = table().find(task);
    // An empty factory counts as none registered.
    return it != table().end() && it->second ? it->second() : nullptr;
}

int GetTaskBeingCreated()
{
    return g_taskBeingCreated;
}

void SetTaskBeingCreated(int task)
{
    g_taskBeingCreated = task;
}
