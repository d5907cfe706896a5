/*
 * Adds a check box to the name cell of a property and limits the length of its in-place edit. As
 * drawing stores the square that presses are tested against, the two must use the same rectangle.
 */
#include "app/rip/CheckBoxPropCustom.h"

#include "app/rip/EditPropCustom.h"
#include "app/rip/PropCheckBox.h"
#include "app/rip/PropertyMessages.h"

void CCheckBoxPropCustom::OnDrawName(HDC hdc, RECT rect)
{
    m_rectCheck = propcheckbox::SquareOf(rect);
    // A disabled item shows no box, but its name keeps the same indent.
    if (IsEnabled())
        OnDrawCheckBox(hdc, m_rectCheck, m_bChecked);
    CBCGProp::OnDrawName(hdc, propcheckbox::NameBeside(rect, m_rectCheck));
}

void CCheckBoxPropCustom::OnDrawCheckBox(HDC hdc, RECT rect, BOOL checked)
{
    propcheckbox::Draw(hdc, rect, checked != FALSE);
}

void CCheckBoxPropCustom::OnClickName(POINT point)
{
    propcheckbox::ToggleOnPress(*this, point, m_rectCheck, m_bChecked);
    if (m_owner && m_owner->IsWindow())
        m_owner->SendMessage(WM_RIP_PROPERTY, kRipItemNameClicked, reinterpret_cast<LPARAM>(this));
}

BOOL CCheckBoxPropCustom::OnDblClick(POINT /*point*/)
{
    // Reports the double click as handled without calling the base class.
    return TRUE;
}

BOOL CCheckBoxPropCustom::OnEdit(const POINT* point)
{
    BOOL started = CBCGProp::OnEdit(point);
    // Applied after the base call, since the limit acts on the in-place window.
    CEditPropCustom::LimitEdit(m_pWndInPlace, m_maxLength);
    return started;
}
