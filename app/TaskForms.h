// The forms of the tasks, made by index from a table that the form
// modules fill in (in place of runtime classes): a task whose form is not
// registered, or whose creation fails, has no view (index -1).
#pragma once

#include "app/RivoFormView.h"

#include <functional>
#include <memory>

using TaskFormFactory = std::function<std::unique_ptr<CRivoFormView>()>;

void RegisterTaskForm(int task, TaskFormFactory factory);
// Empties the table (tests register their own forms).
void ClearTaskForms();
// A new form object of the task; null when none is registered.
std::unique_ptr<CRivoFormView> MakeTaskForm(int task);

// The index of the task whose form is being created; a form's base takes
// it at construction.
int GetTaskBeingCreated();
void SetTaskBeingCreated(int task);
