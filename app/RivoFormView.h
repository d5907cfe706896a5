// The base of every task form: a bold title label (1010) that follows the
// right edge over a white-to-grey gradient, four grey lines across the
// top, tooltips for all controls, and the help (1019) and about (1338)
// commands.
#pragma once

#include "platform/ui/ToolBar.h"
#include "platform/ui/ToolTipCtrl.h"
#include "vrx/StackedFormView.h"
#include "vrx/VRXLabel.h"

constexpr UINT IDC_FORM_TITLE = 1010;
constexpr UINT ID_FORM_HELP = 1019;
constexpr UINT ID_FORM_ABOUT = 1338;

class CRivoFormView : public CStackedFormView {
public:
    explicit CRivoFormView(UINT templateId, UINT placeholderId = 0);

    void OnInitialUpdate() override;
    // Offers mouse messages of the form's controls to the tooltips; Alt and a
    // button's marked letter press the button.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // The form became (or stopped being) the current task: forms re-read
    // their settings here. Both views of the switch are given, either null
    // when there is none.
    virtual void OnActivateView(BOOL /*activate*/, CWnd* /*activated*/, CWnd* /*deactivated*/) {}

    void OnLayoutChanged() override {}
    bool OnDrawBackgroundImages(Gdiplus::Graphics* graphics, const Gdiplus::Rect& rect) override;
    bool OnDrawBackgroundEnd(Gdiplus::Graphics* graphics, const Gdiplus::Rect& rect) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // The task this form shows (the task being created when it was made).
    const int m_nTaskIndex;

protected:
    // Traces a switch of the current task at category 2 as the form's
    // class: the activated and the deactivated view with their classes.
    static void TraceActivation(const char* formClass, BOOL activate, CWnd* activated, CWnd* deactivated);

    CVRXLabel m_title;
    CToolTipCtrl m_toolTip;
};

// Puts a tool bar made from the resource where the parent's placeholder
// control is (the placeholder goes), aligned 0 left / 1 centre / 2 right
// and 0 top / 1 middle / 2 bottom; its commands go to the parent. False,
// with the placeholder kept, when the placeholder or the resource is
// missing.
BOOL CreateToolBarAtPlaceholder(CToolBar& bar, CWnd* parent, UINT placeholderId, UINT resourceId, int horizontal,
                                int vertical);
