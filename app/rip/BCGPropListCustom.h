// The ripping form's property list: every value change is sent to the
// owner window (WM_RIP_PROPERTY, kRipPropertyChanged) before the list's own
// handling; a new size ends any in-place edit.
#pragma once

#include "platform/ui/BCGPropList.h"

class CBCGPropListCustom : public CBCGPropList {
public:
    explicit CBCGPropListCustom(CWnd* owner) : m_owner(owner) {}

    void OnPropertyChanged(CBCGProp* item) const override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    CWnd* m_owner;
};
