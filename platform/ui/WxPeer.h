// The toolkit's side of a window (WindowPeer over a wxWidgets widget): the
// base every peer shares, the control peer that keeps its widget's type,
// the turning of toolkit input into the window's messages, and the makers
// of the peers for each kind of control. Included only by the units that
// put windows on screen through wxWidgets.
#pragma once

#include "platform/ui/Window.h"

#include <memory>
#include <string>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxDialog;
class wxFrame;
class wxGauge;
class wxListBox;
class wxListCtrl;
class wxMouseEvent;
class wxNotebook;
class wxPoint;
class wxRadioButton;
class wxSize;
class wxTextCtrl;
class wxWindow;

namespace ui {

// Common part of every peer: the widget and the handle it stands for.
class WxPeer : public WindowPeer {
public:
    // The widget keeps the handle it shows (WindowOfWidget).
    WxPeer(HWND hwnd, wxWindow* widget);
    ~WxPeer() override;
    wxWindow* Widget() const { return m_widget; }

    void Reparent(HWND newParent) override;
    void SetBounds(const RECT& r) override;
    void Show(bool show) override;
    void Enable(bool enable) override;
    void SetText(const std::string& text) override;
    bool GetText(std::string&) const override { return false; }
    void Invalidate(const RECT* r, bool) override;
    void Update() override;
    void SetFocus() override;
    void SetFont(HFONT font) override;
    LRESULT ControlMessage(UINT, WPARAM, LPARAM, bool& handled) override
    {
        handled = false;
        return 0;
    }
    void Print(HDC, LPARAM) override {}
    void SetToolTip(const std::string& text, int maxWidth, int autoPopMs) override;

protected:
    HWND m_hwnd;
    wxWindow* m_widget;
    wxFrame* m_holder = nullptr; // while a child stands alone
};

// A peer over a toolkit control of a known type.
template <class W>
class ControlPeer : public WxPeer {
public:
    ControlPeer(HWND hwnd, W* control) : WxPeer(hwnd, control), m_control(control) {}

protected:
    W* m_control;
};

LPARAM PointParam(const wxPoint& p);
// The key and button flags of a mouse message.
WPARAM MouseFlags(const wxMouseEvent& e);
// The virtual-key code of a toolkit key code.
WPARAM VirtualKey(int key);
// Keys go to the window as WM_KEYDOWN first; a non-zero answer keeps them
// from the widget.
void SendKeysFirst(HWND hwnd, wxWindow* widget);
// The parent paints a control's colours (WM_CTLCOLOR...): it asks again
// once the control's state changed.
void RepaintUnder(HWND hwnd);
// The control is told first (the reflected OCM__BASE + WM_COMMAND), then
// its parent, unless the control's answer is nonzero.
void NotifyParent(HWND hwnd, WORD code);
// The toolkit's buttons also tell their window of presses, keys and focus
// changes (after the toolkit's own handling).
void ForwardButtonInput(HWND hwnd, wxWindow* button);

// The peers of each kind of window, over the widget made for it.
std::unique_ptr<WxPeer> MakeTopLevelPeer(HWND hwnd, wxDialog* dialog);
std::unique_ptr<WxPeer> MakeButtonPeer(HWND hwnd, wxButton* button);
std::unique_ptr<WxPeer> MakeOwnerDrawButtonPeer(HWND hwnd, wxWindow* parent, const wxPoint& pos, const wxSize& size);
std::unique_ptr<WxPeer> MakeCheckPeer(HWND hwnd, wxCheckBox* box);
std::unique_ptr<WxPeer> MakeCheckPeer(HWND hwnd, wxRadioButton* button);
std::unique_ptr<WxPeer> MakeEditPeer(HWND hwnd, wxTextCtrl* edit);
std::unique_ptr<WxPeer> MakeItemsPeer(HWND hwnd, wxChoice* choice);
std::unique_ptr<WxPeer> MakeItemsPeer(HWND hwnd, wxComboBox* combo);
std::unique_ptr<WxPeer> MakeItemsPeer(HWND hwnd, wxListBox* list);
std::unique_ptr<WxPeer> MakeListViewPeer(HWND hwnd, wxListCtrl* list);
std::unique_ptr<WxPeer> MakeProgressPeer(HWND hwnd, wxGauge* gauge);
std::unique_ptr<WxPeer> MakeTabPeer(HWND hwnd, wxNotebook* tabs);
std::unique_ptr<WxPeer> MakeSpinPeer(HWND hwnd, wxWindow* parent, const wxPoint& pos, const wxSize& size, DWORD style);

} // namespace ui
