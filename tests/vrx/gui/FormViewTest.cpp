/*
 * Tests the layout engine that resizeable form views and dialogs share, and the tool tips of child
 * controls. Form and dialog are real windows built from templates registered in memory; once their
 * controls are bound, the tests resize the owner or send it a notification and read the places
 * back. The tool tip tests check where a tip's text comes from, and which mouse messages bring it
 * to the widget under the pointer.
 */
#include "platform/ui/SysColors.h"
#include "platform/ui/WxDc.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXResizeableWnd.h"
#include "vrx/VRXVisualManager.h"
#include "vrx/VRXWndTools.h"

#include <wx/window.h>

#include <cstdio>

#include <gtest/gtest.h>

namespace {

enum : UINT { IDD_FORM = 9200, IDD_DIALOG = 9201, IDC_MOVER = 1300, IDC_FILLER = 1301 };

void registerTemplates()
{
    // Places and sizes are in dialog units, so the test converts the field's 120 x 60 before it
    // compares pixels.
    const std::vector<DialogItemTemplate> items{{IDC_MOVER, "Button", "Siguiente", BS_PUSHBUTTON, 140, 80, 50, 14},
                                                {IDC_FILLER, "Edit", "", ES_MULTILINE, 10, 10, 120, 60}};
    RegisterDialogTemplate(DialogTemplate{IDD_FORM, WS_CHILD, 0, 0, 200, 100, "", items});
    RegisterDialogTemplate(
        DialogTemplate{IDD_DIALOG, WS_POPUP | WS_CAPTION | WS_THICKFRAME, 0, 0, 200, 100, "Opciones", items});
}

class Form : public CVRXResizeableFormView {
public:
    Form() : CVRXResizeableFormView(IDD_FORM) {}
    void OnInitialUpdate() override
    {
        // The first number ties the button's left edge to the owner's width: 10 pixels wider puts
        // it 10 further right.
        BindCtl(IDC_MOVER, 1, 0, 0, 0);
        BindCtl(IDC_FILLER, 0, 0, 1, 1);
    }
};

class Dialog : public CVRXResizeableDialog {
public:
    Dialog() : CVRXResizeableDialog(IDD_DIALOG, nullptr) {}
    BOOL OnInitDialog() override
    {
        // The control is bound after the base class has done its own initialisation. Returning
        // TRUE leaves the initial focus to the system.
        CVRXResizeableDialog::OnInitDialog();
        BindCtl(IDC_MOVER, 1, 0, 0, 0);
        return TRUE;
    }
};

// The place of a control in its owner's client coordinates, so that results stay comparable
// wherever the owner lies on the screen.
RECT placeOf(const CWnd& wnd, int id)
{
    RECT r;
    ::GetWindowRect(::GetDlgItem(wnd.m_hWnd, id), &r);
    wnd.ScreenToClient(&r);
    return r;
}

// A form view in a frame window.
struct FormInFrame : ::testing::Test {
    void SetUp() override
    {
        // The form is built from its template, so registration has to come before Create.
        registerTemplates();
        ASSERT_TRUE(frame.CreateEx(0, "VRXTestFrame", "Formulario", WS_POPUP | WS_CAPTION | WS_THICKFRAME,
                                   RECT{800, 500, 1200, 800}, nullptr, 0));
        ASSERT_TRUE(form.Create(&frame, 59648));
    }
    void TearDown() override { frame.DestroyWindow(); }
    CWnd frame;
    Form form;
};

} // namespace

TEST_F(FormInFrame, SmallerThanTheTemplateKeepsPlacesThenFollowsExactly)
{
    EXPECT_EQ(form.GetDlgCtrlID(), 59648);
    EXPECT_TRUE(form.Background().m_resizeable); // a grip without WS_THICKFRAME
    const RECT templ = form.TemplateRect();
    const RECT mover0 = placeOf(form, IDC_MOVER);

    // Below the template's size the controls do not move: the 50 missing pixels are not taken off
    // the button's left edge.
    form.MoveWindow(0, 0, RectWidth(templ) - 50, RectHeight(templ) - 30);
    RECT mover = placeOf(form, IDC_MOVER);
    EXPECT_EQ(mover.left, mover0.left);
    // The rectangle starts at 0, so its right edge after conversion is the width in pixels.
    EXPECT_EQ(RectWidth(placeOf(form, IDC_FILLER)), DialogUnitsToPixels(RECT{0, 0, 120, 60}, GetDialogBaseUnits()).right);

    // The width grows by 60 in this step, but only the 10 beyond the template count. The shift is
    // measured from the template, not from the previous size.
    form.MoveWindow(0, 0, RectWidth(templ) + 10, RectHeight(templ));
    mover = placeOf(form, IDC_MOVER);
    EXPECT_EQ(mover.left, mover0.left + 10);
    EXPECT_EQ(mover.top, mover0.top);
    // A child window is destroyed with its parent, and the form object has to notice that its
    // window is gone.
    frame.DestroyWindow();
    EXPECT_FALSE(form.IsWindow());
}

TEST_F(FormInFrame, NotificationMinus200LaysTheControlsOutAgainInFormAndDialog)
{
    Dialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.SetWindowPos(nullptr, 800, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Both classes are handled through their common engine base, which reaches its window by
    // m_owner.
    for (CResizeableWnd* engine : {static_cast<CResizeableWnd*>(&form), static_cast<CResizeableWnd*>(&dialog)}) {
        CWnd& owner = *engine->m_owner;
        const RECT mover0 = placeOf(owner, IDC_MOVER);
        RECT window;
        owner.GetWindowRect(&window);
        // The border keeps its width, so 30 more on the window is 30 more on the client area.
        owner.SetWindowPos(nullptr, 0, 0, RectWidth(window) + 30, RectHeight(window), SWP_NOMOVE | SWP_NOZORDER);
        // Makes sure that the button is bound and laid out before it is displaced, since the later
        // checks compare with this place.
        ASSERT_EQ(placeOf(owner, IDC_MOVER).left, mover0.left + 30);
        // The control is put somewhere else; a child asks for the layout again.
        HWND mover = ::GetDlgItem(owner.m_hWnd, IDC_MOVER);
        ::SetWindowPos(mover, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // Notification codes are unsigned, hence the cast. SendMessage returns only after the
        // message is handled, so the header may live on the stack.
        NMHDR request{mover, IDC_MOVER, static_cast<UINT>(-200)};
        owner.SendMessage(WM_NOTIFY, IDC_MOVER, reinterpret_cast<LPARAM>(&request));
        EXPECT_EQ(placeOf(owner, IDC_MOVER).left, mover0.left + 30);
        EXPECT_EQ(placeOf(owner, IDC_MOVER).top, mover0.top);
        // Other notifications leave the controls alone.
        ::SetWindowPos(mover, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        NMHDR other{mover, IDC_MOVER, static_cast<UINT>(-2)};
        owner.SendMessage(WM_NOTIFY, IDC_MOVER, reinterpret_cast<LPARAM>(&other));
        // The button was just put at 0 and has to stay there; a new layout would have moved it
        // back to the right.
        EXPECT_EQ(placeOf(owner, IDC_MOVER).left, 0);
    }
    dialog.DestroyWindow();
}

namespace {

// Answers TTN_GETDISPINFO for controls without a string.
class TipParent : public CWnd {
public:
    int asked = 0;
    BOOL OnWndMsg(UINT message, WPARAM, LPARAM lParam, LRESULT*) override
    {
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == TTN_GETDISPINFOA) {
            ++asked;
            auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
            // The text is written into the structure's own buffer, so it outlives this call;
            // snprintf cuts it to fit. The id comes from the control named as the sender, which
            // gives "Ayuda 1402" for control 1402.
            std::snprintf(info->szText, sizeof info->szText, "Ayuda %d", ::GetDlgCtrlID(info->hdr.hwndFrom));
        }
        // FALSE even after an answer: the text is taken from the structure, whatever is returned
        // here.
        return FALSE;
    }
};

} // namespace

TEST(ToolTips, EveryChildGetsItsStringOrAsksItsParent)
{
    // The string has the id of the control it belongs to. There is none for 1402, so that control
    // has to ask.
    RegisterStringTable({{1401, "Elige la carpeta de destino"}});
    TipParent parent;
    ASSERT_TRUE(parent.CreateEx(0, "VRXTestFrame", "", WS_POPUP, RECT{0, 0, 200, 100}, nullptr, 0));
    HWND withString = CreateWindowEx(0, "Edit", "", WS_CHILD, 0, 0, 50, 20, parent.m_hWnd, 1401, nullptr);
    HWND without = CreateWindowEx(0, "Button", "OK", WS_CHILD, 0, 30, 50, 20, parent.m_hWnd, 1402, nullptr);
    CToolTipCtrl tips;
    CreateChildToolTips(&parent, &tips, -1, 10000);
    EXPECT_EQ(tips.GetToolText(withString), "Elige la carpeta de destino");
    EXPECT_EQ(tips.GetToolText(without), "Ayuda 1402");
    // Only the control without a string asked, and reading its text afterwards did not ask again.
    EXPECT_EQ(parent.asked, 1);
    wxWindow* widget = WxWidgetOf(withString);
    ASSERT_NE(widget, nullptr);
    // The tip has to reach the toolkit's widget too, not just the tool tip control.
    EXPECT_EQ(widget->GetToolTipText(), "Elige la carpeta de destino");
    parent.DestroyWindow();
}

TEST(ToolTips, NestedControlsShowTheTipOfTheChildHoldingThem)
{
    RegisterStringTable({{1403, "Opciones de salida"}});
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, "VRXTestFrame", "", WS_POPUP, RECT{0, 0, 200, 100}, nullptr, 0));
    // Only this panel is a direct child of the parent and has a string; the button inside it has
    // to borrow the panel's tip.
    HWND holder = CreateWindowEx(0, "VRXTestPanel", "", WS_CHILD, 0, 0, 150, 80, parent.m_hWnd, 1403, nullptr);
    HWND nested = CreateWindowEx(0, "Button", "Más", WS_CHILD, 5, 5, 50, 20, holder, 1, nullptr);
    CToolTipCtrl tips;
    CreateChildToolTips(&parent, &tips, -1, 10000);
    wxWindow* widget = WxWidgetOf(nested);
    ASSERT_NE(widget, nullptr);
    struct Case {
        UINT message;
        BYTE tooltipsOn;
        bool shown;
    };
    CVRXVisualManager& vm = CVRXVisualManager::GetInstance();
    // Mouse messages, the wheel included, bring the tip. A key press does not, nor does a mouse
    // move while tool tips are switched off.
    for (Case c : {Case{WM_MOUSEMOVE, 1, true}, Case{WM_MOUSEWHEEL, 1, true}, Case{WM_KEYDOWN, 1, false},
                   Case{WM_MOUSEMOVE, 0, false}}) {
        // Cleared each time, or a tip set by an earlier case would pass for one set by this case.
        widget->UnsetToolTip();
        vm.m_tooltipsEnabled = c.tooltipsOn;
        MSG msg{nested, c.message, 0, 0, 0, {0, 0}};
        RelayToolTipMouseEvent(&msg, &parent, &tips);
        EXPECT_EQ(widget->GetToolTipText(), c.shown ? "Opciones de salida" : "") << c.message << "/" << int(c.tooltipsOn);
    }
    // The manager is a singleton, so the switch is turned on again for the tests that follow.
    vm.m_tooltipsEnabled = 1;
    parent.DestroyWindow();
}
