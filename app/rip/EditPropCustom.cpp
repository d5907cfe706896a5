#include "app/rip/EditPropCustom.h"

BOOL CEditPropCustom::OnEdit(const POINT* point)
{
    BOOL started = CBCGProp::OnEdit(point);
    if (m_maxLength != 0 && m_pWndInPlace)
        m_pWndInPlace->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(m_maxLength));
    return started;
}
