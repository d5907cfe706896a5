// The base of every task form: a resizeable form view with a page stack.
#pragma once

#include "vrx/StackedDlgOrFormView.h"
#include "vrx/VRXResizeableFormView.h"

class CStackedFormView : public CVRXResizeableFormView, public CStackedDlgOrFormView {
public:
    CStackedFormView(UINT placeholderId, UINT templateId, UINT titleId);

    void OnInitialUpdate() override;
    void OnLayoutChanged() override;
    bool CheckPages1() override { return false; }
    bool CheckPages2() override { return false; }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
