/*
 * Applies the length limit after the base class has begun editing, when m_pWndInPlace can be set;
 * a null edit is skipped.
 */
#include "app/rip/EditPropCustom.h"

BOOL CEditPropCustom::OnEdit(const POINT* point)
{
    BOOL started = CBCGProp::OnEdit(point);
    LimitEdit(m_pWndInPlace, m_maxLength);
    return started;
}

void CEditPropCustom::LimitEdit(CWnd* edit, int maxLength)
{
    if (maxLength != 0 && edit)
        edit->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(maxLength));
}
