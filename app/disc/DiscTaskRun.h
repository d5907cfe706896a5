// The run of a disc form's task: a modeless task progress dialog owned by the
// form from Start until the dialog reports its end, with the task inside it;
// and the status text a form shows for the run's outcome.
#pragma once

#include "vrx/controls/VRXTaskProgressDialog.h"

#include <memory>
#include <string>

class DiscTaskRun {
public:
    DiscTaskRun() = default;
    ~DiscTaskRun() { Finish(); }
    DiscTaskRun(const DiscTaskRun&) = delete;
    DiscTaskRun& operator=(const DiscTaskRun&) = delete;

    // A new single-task dialog without header for the owner (the previous one
    // goes first), in the application's title colour unless that is the
    // chart's black background; the task (owned by the dialog from here)
    // weighs 100 and is described by the title; the owner's bar (range 0 to
    // 100) follows the run's overall progress. False when the window fails.
    bool Start(CWnd* owner, VRX::Task* task, const std::string& title, const std::string& taskName,
               CVRXTextProgressCtrl& ownerBar);
    // Ends the run without asking and closes its dialog: the owner gets
    // WM_TASK_PROGRESS_CLOSED. Nothing without a run.
    void Stop();
    // Destroys the dialog (and its task); the state it ended in.
    CVRXTaskProgressDialog::RunState Finish();
    CVRXTaskProgressDialog* Dialog() const { return m_dialog.get(); }

private:
    std::unique_ptr<CVRXTaskProgressDialog> m_dialog;
};

// The text without its "&" marks.
std::string WithoutAmpersands(std::string text);
// The outcome as a form's status: done, cancelled (cancelledId, with the task
// name for a "%s" pattern) or "¡%s Fallo!" with the task name.
std::string RunOutcomeText(CVRXTaskProgressDialog::RunState state, UINT doneId, UINT cancelledId,
                           const std::string& taskName);
