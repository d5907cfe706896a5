/*
 * Pairs a drop-down list with one mask per entry and reports the user's choice as a posted
 * command. Fill adds the texts to the box and the masks to m_masks in the same order, so an index
 * from the box finds its mask; the box must therefore not sort its entries. A new choice or Enter
 * posts ID_FAVORITE_SELECT without the mask, and the receiver asks GetSelectedMask for it.
 */
#include "app/radio/form/FavoriteComboButton.h"

#include "platform/ui/ComboBoxMessages.h"
#include "platform/ui/ControlColors.h"
#include "platform/ui/Window.h"

namespace {

HWND TopLevel(HWND hwnd)
{
    while (HWND parent = ::GetParent(hwnd))
        hwnd = parent;
    return hwnd;
}

} // namespace

BOOL CFavoriteComboBox::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case OCM__BASE + WM_COMMAND:
        if (HIWORD(static_cast<DWORD>(wParam)) == CBN_SELCHANGE)
            PostSelect();
        break;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
            PostSelect();
            *result = 0;
            return TRUE;
        }
        if (wParam == VK_ESCAPE) {
            if (HWND frame = target ? target : TopLevel(m_hWnd))
                ::SetFocus(frame);
            *result = 0;
            return TRUE;
        }
        break;
    case WM_SETFOCUS:
        hasFocus = true;
        break;
    case WM_KILLFOCUS:
        hasFocus = false;
        break;
    default:
        break;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

void CFavoriteComboBox::PostSelect() const
{
    if (HWND to = target ? target : TopLevel(m_hWnd))
        ::PostMessage(to, WM_COMMAND, MAKEWPARAM(ID_FAVORITE_SELECT, 0), 0);
}

BOOL CFavoriteComboButton::Create(CWnd* parent, UINT placeholderId)
{
    return m_box.SubclassDlgItem(placeholderId, parent);
}

void CFavoriteComboButton::Fill(const std::vector<std::pair<std::string, DWORD>>& entries)
{
    m_box.SendMessage(CB_RESETCONTENT);
    m_masks.clear();
    for (const auto& [text, mask] : entries) {
        m_box.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        m_masks.push_back(mask);
    }
}

// Posts nothing, since CB_SETCURSEL sends no CBN_SELCHANGE. With masks 0, 1 and 2, asking for 4
// runs past the end, selects the first entry and returns 0.
DWORD CFavoriteComboButton::Select(DWORD mask)
{
    std::size_t at = 0;
    while (at < m_masks.size() && m_masks[at] != mask)
        ++at;
    if (at == m_masks.size())
        at = 0;
    m_box.SendMessage(CB_SETCURSEL, at);
    return m_masks.empty() ? 0 : m_masks[at];
}

DWORD CFavoriteComboButton::GetSelectedMask() const
{
    // CB_GETCURSEL gives -1 while nothing is selected; the mask is 0 then.
    const LRESULT at = m_box.SendMessage(CB_GETCURSEL);
    return at >= 0 && static_cast<std::size_t>(at) < m_masks.size() ? m_masks[static_cast<std::size_t>(at)] : 0;
}
