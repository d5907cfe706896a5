/*
 * Reports changed values to the owner with SendMessage, so the owner has finished its handling
 * before the base class starts, and lays the list out again on resizing.
 */
#include "app/rip/BCGPropListCustom.h"

#include "app/rip/PropertyMessages.h"

void CBCGPropListCustom::OnPropertyChanged(CBCGProp* item) const
{
    if (m_owner && m_owner->IsWindow())
        m_owner->SendMessage(WM_RIP_PROPERTY, kRipPropertyChanged, reinterpret_cast<LPARAM>(item));
    CBCGPropList::OnPropertyChanged(item);
}

BOOL CBCGPropListCustom::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_SIZE)
        return CBCGPropList::OnWndMsg(message, wParam, lParam, result);
    *result = DefWindowProc(message, wParam, lParam);
    // The edit is closed before the layout changes around it.
    EndEditItem(FALSE);
    AdjustLayout();
    Invalidate();
    return TRUE;
}
