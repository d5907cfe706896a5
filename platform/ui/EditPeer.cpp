/*
 * Ties a wxTextCtrl to a window handle that speaks edit control messages. The toolkit's text and
 * focus events go out to the parent as EN_CHANGE and EN_KILLFOCUS, while EM_ messages come in
 * through ControlMessage and are turned into calls on the control. MakeEditPeer hands the peer out
 * as a WxPeer, so callers do not see the class itself.
 */
#include "platform/ui/WxPeer.h"

#include "platform/ui/ExtendedStyles.h"
#include "platform/ui/WxText.h"

#include <wx/textctrl.h>

namespace ui {

namespace {

class EditPeer : public ControlPeer<wxTextCtrl> {
public:
    EditPeer(HWND hwnd, wxTextCtrl* t) : ControlPeer(hwnd, t)
    {
        t->Bind(wxEVT_TEXT, [hwnd](wxCommandEvent&) { NotifyParent(hwnd, EN_CHANGE); });
        // Skip lets the toolkit go on with its own focus handling, which the control needs. The
        // handle is captured by value, so the handler does not touch the peer.
        t->Bind(wxEVT_KILL_FOCUS, [hwnd](wxFocusEvent& e) {
            e.Skip();
            NotifyParent(hwnd, EN_KILLFOCUS);
        });
        SendKeysFirst(hwnd, t);
    }
    // ChangeValue raises no wxEVT_TEXT, unlike SetValue, so text set by the program does not come
    // back to the parent as EN_CHANGE.
    void SetText(const std::string& text) override { m_control->ChangeValue(WxText(text)); }
    bool GetText(std::string& text) const override
    {
        text = m_control->GetValue().utf8_string();
        return true;
    }
    LRESULT ControlMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override
    {
        if (message == EM_LIMITTEXT) {
            handled = true;
            m_control->SetMaxLength(static_cast<unsigned long>(wParam));
            return 0;
        }
        if (message == EM_GETSEL || message == EM_SETSEL)
            return Selection(message, wParam, lParam, handled);
        // Messages other than those handled here leave handled false, and the 0 returned below
        // then carries no answer.
        handled = message == EM_SETREADONLY;
        if (handled) {
            m_control->SetEditable(!wParam);
            // The style bit is kept in step with the widget, so code that reads GWL_STYLE sees the
            // same read-only state.
            DWORD style = static_cast<DWORD>(GetWindowLongPtr(m_hwnd, GWL_STYLE));
            SetWindowLongPtr(m_hwnd, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~ES_READONLY));
            RepaintUnder(m_hwnd);
            return TRUE;
        }
        return 0;
    }

private:
    // EM_GETSEL fills the DWORDs at wParam and lParam (when given) with the
    // selection's start and end in characters; EM_SETSEL selects wParam to
    // lParam.
    LRESULT Selection(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
    {
        handled = true;
        if (message == EM_SETSEL) {
            m_control->SetSelection(static_cast<long>(wParam), static_cast<long>(lParam));
            return 0;
        }
        long from = 0, to = 0;
        m_control->GetSelection(&from, &to);
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(from);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(to);
        // The end goes into the high word and the start into the low one: a selection from 2 to 5
        // returns 0x00050002. Positions above 65535 do not fit a word; the DWORDs filled above
        // hold them whole.
        return static_cast<LRESULT>((static_cast<DWORD>(to) << 16) | (static_cast<DWORD>(from) & 0xFFFF));
    }
};

} // namespace

std::unique_ptr<WxPeer> MakeEditPeer(HWND hwnd, wxTextCtrl* edit)
{
    return std::make_unique<EditPeer>(hwnd, edit);
}

} // namespace ui
