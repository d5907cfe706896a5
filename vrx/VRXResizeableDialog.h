#pragma once

#include "platform/ui/Dialog.h"
#include "vrx/ResizeableWnd.h"

// A dialog from a template whose bound controls follow its size.
class CVRXResizeableDialog : public CDialog, public CResizeableWnd {
public:
    CVRXResizeableDialog(UINT templateId, CWnd* parent, BOOL sizeGrip = TRUE);
    BOOL OnInitDialog() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    // Offered to the application first; else the default handling.
    LRESULT OnSysCommand(UINT command, LPARAM lParam);
};
