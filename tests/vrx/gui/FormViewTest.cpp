#include "platform/ui/SysColors.h"
#include "platform/ui/WxDc.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXResizeableWnd.h"
#include "vrx/VRXWndTools.h"

#include <wx/window.h>

#include <cstdio>

#include <gtest/gtest.h>

namespace {

enum : UINT { IDD_FORM = 9200, IDC_MOVER = 1300, IDC_FILLER = 1301 };

class Form : public CVRXResizeableFormView {
public:
    Form() : CVRXResizeableFormView(IDD_FORM) {}
    void OnInitialUpdate() override
    {
        BindCtl(IDC_MOVER, 1, 0, 0, 0);
        BindCtl(IDC_FILLER, 0, 0, 1, 1);
    }
};

RECT placeOf(const CWnd& wnd, int id)
{
    RECT r;
    ::GetWindowRect(::GetDlgItem(wnd.m_hWnd, id), &r);
    wnd.ScreenToClient(&r);
    return r;
}

} // namespace

TEST(FormView, SmallerThanTheTemplateKeepsPlacesThenFollowsExactly)
{
    RegisterDialogTemplate(DialogTemplate{IDD_FORM, WS_CHILD, 0, 0, 200, 100, "",
                                          {{IDC_MOVER, "Button", "Siguiente", BS_PUSHBUTTON, 140, 80, 50, 14},
                                           {IDC_FILLER, "Edit", "", ES_MULTILINE, 10, 10, 120, 60}}});
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, "VRXTestFrame", "Formulario", WS_POPUP | WS_CAPTION | WS_THICKFRAME,
                               RECT{800, 500, 1200, 800}, nullptr, 0));
    Form form;
    ASSERT_TRUE(form.Create(&frame, 59648));
    EXPECT_EQ(form.GetDlgCtrlID(), 59648);
    EXPECT_TRUE(form.Background().m_resizeable); // a grip without WS_THICKFRAME
    const RECT templ = form.TemplateRect();
    const RECT mover0 = placeOf(form, IDC_MOVER);

    form.MoveWindow(0, 0, RectWidth(templ) - 50, RectHeight(templ) - 30);
    RECT mover = placeOf(form, IDC_MOVER);
    EXPECT_EQ(mover.left, mover0.left);
    EXPECT_EQ(RectWidth(placeOf(form, IDC_FILLER)), DialogUnitsToPixels(RECT{0, 0, 120, 60}, GetDialogBaseUnits()).right);

    form.MoveWindow(0, 0, RectWidth(templ) + 10, RectHeight(templ));
    mover = placeOf(form, IDC_MOVER);
    EXPECT_EQ(mover.left, mover0.left + 10);
    EXPECT_EQ(mover.top, mover0.top);
    frame.DestroyWindow();
    EXPECT_FALSE(form.IsWindow());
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
            std::snprintf(info->szText, sizeof info->szText, "Ayuda %d", ::GetDlgCtrlID(info->hdr.hwndFrom));
        }
        return FALSE;
    }
};

} // namespace

TEST(ToolTips, EveryChildGetsItsStringOrAsksItsParent)
{
    RegisterStringTable({{1401, "Elige la carpeta de destino"}});
    TipParent parent;
    ASSERT_TRUE(parent.CreateEx(0, "VRXTestFrame", "", WS_POPUP, RECT{0, 0, 200, 100}, nullptr, 0));
    HWND withString = CreateWindowEx(0, "Edit", "", WS_CHILD, 0, 0, 50, 20, parent.m_hWnd, 1401, nullptr);
    HWND without = CreateWindowEx(0, "Button", "OK", WS_CHILD, 0, 30, 50, 20, parent.m_hWnd, 1402, nullptr);
    CToolTipCtrl tips;
    CreateChildToolTips(&parent, &tips, -1, 10000);
    EXPECT_EQ(tips.GetToolText(withString), "Elige la carpeta de destino");
    EXPECT_EQ(tips.GetToolText(without), "Ayuda 1402");
    EXPECT_EQ(parent.asked, 1);
    wxWindow* widget = WxWidgetOf(withString);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->GetToolTipText(), "Elige la carpeta de destino");
    parent.DestroyWindow();
}
