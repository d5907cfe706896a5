// The operate window's toolkit side, in a module of its own (mxoperate.so
// beside the engine's module) so that a read or write without a window never
// maps the window toolkit. The engine loads it only into a process whose
// toolkit is already there.
#pragma once

#include "platform/cdcopy/OperateWindow.h"

#include <string>

class OperateView {
public:
    virtual ~OperateView() = default;
    // Shows the window and runs the procedure on a worker, keeping the
    // window's events going until it ends; true when it succeeded.
    virtual bool Run(const std::string& title, const OperateWindow::Procedure& procedure, OperateWindow::Job& job,
                     std::string& error) = 0;
    // The status line once the procedure ended.
    virtual void ShowStatus(const std::string& status) = 0;
    virtual void ToggleCancelClose() = 0;
    virtual void BringToTop() = 0;
};

// The module's one entry: a new view, or null without a running application.
using MakeOperateViewCall = OperateView* (*)();
constexpr char kMakeOperateView[] = "MakeOperateView";
