/*
 * Stores one tip text per control and hands it, with width and display time, to that control's
 * WindowPeer. Until Activate turns tips on, the peers get an empty text. A new width or time is
 * only stored and reaches a peer with the next Apply.
 */
#include "platform/ui/ToolTipCtrl.h"

#include <cstring>

BOOL CToolTipCtrl::Create(HWND owner)
{
    m_owner = owner;
    return owner ? TRUE : FALSE;
}

void CToolTipCtrl::Activate(BOOL activate)
{
    m_active = activate != FALSE;
    for (const auto& [tool, text] : m_tools)
        Apply(tool);
}

void CToolTipCtrl::SetDelayTime(int which, int ms)
{
    if (which == TTDT_AUTOPOP)
        m_autoPop = ms;
}

void CToolTipCtrl::SetMaxTipWidth(int width)
{
    m_maxWidth = width;
}

BOOL CToolTipCtrl::AddTool(HWND tool, const char* text)
{
    if (!m_owner || !::IsWindow(tool))
        return FALSE;
    std::string tip;
    // The parent is asked once, here; the answer is kept and not asked for again at display.
    if (text == LPSTR_TEXTCALLBACK) {
        NMTTDISPINFOA info{};
        info.hdr = NMHDR{tool, reinterpret_cast<UINT_PTR>(tool), TTN_GETDISPINFOA};
        SendMessage(GetParent(tool), WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID(tool)),
                    reinterpret_cast<LPARAM>(&info));
        // A pointer set by the parent wins over the buffer, whose length is bounded in case its 80
        // characters have no terminator.
        tip = info.lpszText ? info.lpszText : std::string(info.szText, strnlen(info.szText, sizeof info.szText));
    } else if (text) {
        tip = text;
    }
    m_tools[tool] = tip;
    Apply(tool);
    return TRUE;
}

std::string CToolTipCtrl::GetToolText(HWND tool) const
{
    auto it = m_tools.find(tool);
    return it == m_tools.end() ? std::string() : it->second;
}

BOOL CToolTipCtrl::RelayEvent(const MSG& msg, HWND over)
{
    auto it = m_tools.find(msg.hwnd);
    if (it == m_tools.end())
        return FALSE;
    if (over && over != msg.hwnd)
        Apply(over, it->second);
    return TRUE;
}

void CToolTipCtrl::Apply(HWND tool)
{
    // Callers pass tools already in the map; operator[] would add an empty entry for another.
    Apply(tool, m_tools[tool]);
}

void CToolTipCtrl::Apply(HWND window, const std::string& tip)
{
    if (WindowPeer* peer = GetWindowPeer(window))
        peer->SetToolTip(m_active ? tip : std::string(), m_maxWidth, m_autoPop);
}
