#pragma once

#include "platform/ui/Dialog.h"
#include "vrx/ResizeableWnd.h"

// A form view (a child window from a WS_CHILD template) whose bound
// controls follow its size; forms bind in OnInitialUpdate.
class CVRXResizeableFormView : public CDialog, public CResizeableWnd {
public:
    explicit CVRXResizeableFormView(UINT templateId, BOOL sizeGrip = TRUE);
    BOOL Create(CWnd* parent, UINT id);
    virtual void OnInitialUpdate() {}
    BOOL OnInitDialog() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
