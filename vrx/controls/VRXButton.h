// The push button, check box or radio button of forms and dialogs. In the
// classic look with ClearType on it paints the parent's background under
// itself and repaints a moment after clicks, keys and focus changes, so that
// no ghosts of its text stay behind; otherwise it is a plain button.
#pragma once

#include "platform/ui/Wnd.h"

class CVRXButton : public CWnd {
public:
    // The workaround is decided here: ClearType on, visual styles off.
    CVRXButton();

    bool HasClearTypeWorkaround() const { return m_workaround; }

    enum : UINT_PTR {
        kRepaintTimer = 50,
        // Ends the pause after a click or key without blocking the UI thread.
        kPauseTimer = 51,
    };
    static constexpr UINT kPauseMs = 250;
    static constexpr UINT kRepaintMs = 100;

protected:
    void PreSubclassWindow() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // With the workaround: the parent's background under the button, TRUE.
    virtual BOOL OnEraseBkgnd(HDC hdc);

private:
    void StartPause(bool repaintAfter);
    void OnTimer(UINT_PTR id);
    void Repaint() { Invalidate(TRUE); }

    const bool m_workaround;
    bool m_repaintAfterPause = false;
};
