// A title group of the ripping property list: a check box in its name
// cell, drawn whether the group is enabled or not. A press on the box of an
// enabled group toggles it; every press on the name is sent to the owner
// (WM_RIP_PROPERTY, kRipGroupNameClicked); a right click on the name opens
// the select-all menu, its commands going to the owner.
#pragma once

#include "app/rip/PropTimes.h"
#include "platform/ui/BCGProp.h"

class CCheckBoxGroupCustom : public CBCGProp, public CPropTimes {
public:
    CCheckBoxGroupCustom(const std::string& name, DWORD_PTR data, BOOL checked, CWnd* owner)
        : CBCGProp(name, data, FALSE), m_bChecked(checked ? 1 : 0), m_owner(owner)
    {
    }

    // The owner reads and writes it directly, then redraws the item.
    BYTE m_bChecked;

    void OnDrawName(HDC hdc, RECT rect) override;
    void OnClickName(POINT point) override;
    void OnRClickName(POINT point) override;
    virtual void OnDrawCheckBox(HDC hdc, RECT rect, BOOL checked);

    const RECT& GetCheckRect() const { return m_rectCheck; }

private:
    RECT m_rectCheck{};
    CWnd* m_owner;
};
