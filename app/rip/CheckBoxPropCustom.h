// A chapter (or track) item of the ripping property list: a check box in
// its name cell, drawn only while the item is enabled. A press on the box
// of an enabled item toggles it; every press on the name is sent to the
// owner (WM_RIP_PROPERTY, kRipItemNameClicked). A double click does nothing.
// Its value (the track's title tag) may be given a length limit.
#pragma once

#include "app/rip/PropTimes.h"
#include "platform/ui/BCGProp.h"

class CCheckBoxPropCustom : public CBCGProp, public CPropTimes {
public:
    CCheckBoxPropCustom(const std::string& name, const std::string& value, BOOL checked, CWnd* owner)
        : CBCGProp(name, value), m_bChecked(checked ? 1 : 0), m_owner(owner)
    {
    }

    // The owner reads and writes it directly, then redraws the item.
    BYTE m_bChecked;

    // The most characters the in-place edit of the value takes (0: any number).
    void SetMaxLength(int maxLength) { m_maxLength = maxLength; }
    BOOL OnEdit(const POINT* point) override;

    void OnDrawName(HDC hdc, RECT rect) override;
    void OnClickName(POINT point) override;
    BOOL OnDblClick(POINT point) override;
    virtual void OnDrawCheckBox(HDC hdc, RECT rect, BOOL checked);

    const RECT& GetCheckRect() const { return m_rectCheck; }

private:
    CWnd* m_owner;
    RECT m_rectCheck{};
    int m_maxLength = 0;
};
