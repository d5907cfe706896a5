/*
 * Draws a group's name cell with a check box and handles clicks on it. Drawing stores the box's
 * square, and a later press is tested against that square. Presses are reported to the owner
 * window, which also receives the commands of the right-click menu.
 */
#include "app/rip/CheckBoxGroupCustom.h"

#include "app/rip/PropCheckBox.h"
#include "app/rip/PropertyMessages.h"
#include "platform/ui/Menu.h"

namespace {

constexpr UINT kTpmRightButton = 0x0002;

// The comma expression registers the menu while statics are initialized; the constant's value
// itself carries no information.
const bool kMenu = (RegisterMenuResource(IDR_RIP_GROUP_MENU, "IDR_RIP_GROUP_MENU",
                                         {{ID_RIP_SELECT_ALL_TITLES, "&Seleccionar todos los títulos"},
                                          {ID_RIP_DESELECT_ALL_TITLES, "&deseleccionar todos los títulos"}}),
                    true);

} // namespace

void CCheckBoxGroupCustom::OnDrawName(HDC hdc, RECT rect)
{
    m_rectCheck = propcheckbox::SquareOf(rect);
    OnDrawCheckBox(hdc, m_rectCheck, m_bChecked);
    CBCGProp::OnDrawName(hdc, propcheckbox::NameBeside(rect, m_rectCheck));
}

void CCheckBoxGroupCustom::OnDrawCheckBox(HDC hdc, RECT rect, BOOL checked)
{
    propcheckbox::Draw(hdc, rect, checked != FALSE);
}

void CCheckBoxGroupCustom::OnClickName(POINT point)
{
    propcheckbox::ToggleOnPress(*this, point, m_rectCheck, m_bChecked);
    // Sent after the toggle, so the owner already reads the new state from m_bChecked while it
    // handles the message.
    if (m_owner && m_owner->IsWindow())
        m_owner->SendMessage(WM_RIP_PROPERTY, kRipGroupNameClicked, reinterpret_cast<LPARAM>(this));
}

void CCheckBoxGroupCustom::OnRClickName(POINT point)
{
    (void)kMenu;
    CPopupMenu menu;
    CWnd* list = m_owner && m_owner->IsWindow() ? m_owner->GetDlgItem(IDC_RIP_PROPERTY_LIST) : nullptr;
    if (!list || !menu.LoadMenu(IDR_RIP_GROUP_MENU))
        return;
    // The point arrives in the list's client coordinates, while the menu needs screen coordinates.
    list->ClientToScreen(&point);
    menu.TrackPopupMenu(kTpmRightButton, point.x, point.y, m_owner->m_hWnd);
}
