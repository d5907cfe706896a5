#include "vrx/VRXResizeableWnd.h"

#include "platform/ui/ControlColors.h"
#include "platform/ui/SysColors.h"
#include "platform/ui/ThemeParts.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/win/Sync.h"
#include "vrx/UxTheme.h"
#include "vrx/VRXVisualManager.h"

#include <gtest/gtest.h>

using VRXResizeableWnd::MinTrackSize;

namespace {

CResizeConstraint factors(double mx, double my, double gx, double gy)
{
    CResizeConstraint c;
    c.m_flags = 0x000F;
    c.m_moveX = mx, c.m_moveY = my, c.m_growX = gx, c.m_growY = gy;
    return c;
}

CResizeConstraint geometry(const char* text)
{
    CResizeConstraint c;
    CResizeConstraint::ParseGeometry(c, text);
    return c;
}

void expectRect(const RECT& r, LONG l, LONG t, LONG w, LONG h)
{
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(RectWidth(r), w);
    EXPECT_EQ(RectHeight(r), h);
}

} // namespace

TEST(ResizeEngine, FactorsMoveAndGrowFromTheTemplate)
{
    const RECT ok{300, 250, 380, 275};
    const RECT list{10, 10, 390, 240};
    // Widened by 100, heightened by 50: OK moves, the list grows.
    expectRect(factors(1, 1, 0, 0).Place(ok, 500, 350, 400, 300), 400, 300, 80, 25);
    expectRect(factors(0, 0, 1, 1).Place(list, 500, 350, 400, 300), 10, 10, 480, 280);
    // 0.5 of +3 moves by 1 (truncated); of -3 by -1, which the clamp undoes.
    expectRect(factors(0.5, 0, 0, 0).Place(ok, 403, 300, 400, 300), 301, 250, 80, 25);
    expectRect(factors(0.5, 0, 0, 0).Place(ok, 397, 300, 400, 300), 300, 250, 80, 25);
    // Smaller than the template: every control keeps its template place and size.
    expectRect(factors(1, 1, 1, 1).Place(ok, 200, 100, 400, 300), 300, 250, 80, 25);
}

TEST(ResizeEngine, GeometryTextFlagsAndPlacement)
{
    struct Case {
        const char* text;
        WORD flags;
        bool ok;
    };
    const Case cases[] = {
        {"X[0.5]+CY", 0x0004 | 0x0002, true},
        {"MX[0]", 0x0004 | 0x0400, true},
        {"MCX", 0x0001 | 0x0100, true},
        {"x+CX", 0x0010, true},         // centring wins over growing
        {"Mx", 0x0010, true},           // the marker converts only the basic flags
        {"X+MY", 0x0004 | 0x0008 | 0x0400 | 0x0800, true}, // earlier flags convert too
        {"++Y", 0x0008, true},
        {"X+CZ", 0x0004, false},
    };
    for (const Case& c : cases) {
        CResizeConstraint k;
        EXPECT_EQ(CResizeConstraint::ParseGeometry(k, c.text), c.ok) << c.text;
        EXPECT_EQ(k.m_flags, c.flags) << c.text;
    }
    EXPECT_DOUBLE_EQ(geometry("X[0.5]+CY").m_moveX, 0.5);
    EXPECT_DOUBLE_EQ(geometry("X[0.5]+CY").m_growY, 1.0);
    // MCX on a 100-pixel control in a 400-pixel template widened to 800.
    expectRect(geometry("MCX").Place(RECT{0, 0, 100, 20}, 800, 300, 400, 300), 0, 0, 600, 20);
    // Centring moves by half the change.
    expectRect(geometry("x").Place(RECT{150, 0, 250, 20}, 501, 300, 400, 300), 200, 0, 100, 20);
}

TEST(ResizeEngine, ColumnFactors)
{
    CResizeConstraint c = factors(0, 0, 1, 1);
    c.m_columnFactors = {0.5, 0.5, 0, 1.5};
    EXPECT_EQ(c.ColumnWidth(0, 80, 100), 130);
    EXPECT_EQ(c.ColumnWidth(1, 60, 100), 110);
    EXPECT_EQ(c.ColumnWidth(2, 60, 100), -1); // factor 0 keeps the width
    EXPECT_EQ(c.ColumnWidth(3, 60, 100), -1); // above 1 too
    EXPECT_EQ(c.ColumnWidth(4, 60, 100), -1);
}

TEST(ResizeEngine, MinimumTrackingSizeScalesWithWholeDpiMultiples)
{
    struct Case {
        int dpi;
        LONG w, h;
    };
    for (Case c : {Case{72, 420, 330}, Case{96, 420, 330}, Case{120, 420, 330}, Case{191, 420, 330}, Case{192, 840, 660}}) {
        POINT p = MinTrackSize(400, 300, 20, 30, c.dpi, c.dpi);
        EXPECT_EQ(p.x, c.w) << c.dpi;
        EXPECT_EQ(p.y, c.h) << c.dpi;
    }
}

namespace {

// A resize engine on a bare window, without visual styles (so without the
// printed background brush), counting its layouts.
struct EngineOnWindow : ::testing::Test {
    struct Engine : CResizeableWnd {
        using CResizeableWnd::CResizeableWnd;
        int layouts = 0;
        void OnLayoutChanged() override { ++layouts; }
    };
    void SetUp() override
    {
        ui::SetUiThread();
        ui::SetVisualStylesAvailable(false);
        CUxTheme::IsThemeEnabled(true);
        ASSERT_TRUE(owner.CreateEx(0, "#32770", "", WS_POPUP, RECT{0, 0, 200, 100}, nullptr, 0));
        engine = std::make_unique<Engine>(&owner, TRUE);
        engine->Init();
    }
    void TearDown() override
    {
        engine.reset();
        owner.DestroyWindow();
        ui::SetVisualStylesAvailable(true);
        CUxTheme::IsThemeEnabled(true);
    }
    bool feed(UINT message, WPARAM wParam = 0)
    {
        LRESULT result = 0;
        return engine->HandleWndMsg(message, wParam, 0, &result);
    }
    HWND control(const char* cls, DWORD style, int x, int y)
    {
        return CreateWindowEx(0, cls, "", WS_CHILD | style, x, y, 30, 12, owner.m_hWnd, 0, nullptr);
    }
    CWnd owner;
    std::unique_ptr<Engine> engine;
};

} // namespace

TEST_F(EngineOnWindow, CtlColorByControlKind)
{
    CVRXVisualManager& vm = CVRXVisualManager::GetInstance();
    vm.m_editBk[2] = 0xF0F0F0;
    vm.m_editText[1] = 0xF0F0F0;
    HWND label = control("Static", SS_LEFT, 10, 5);
    HWND readOnly = control("Edit", ES_READONLY, 10, 20);
    HWND disabled = control("EDIT", WS_DISABLED, 10, 35);
    HWND edit = control("Edit", 0, 10, 50);
    HWND list = control("ListBox", 0, 10, 65);
    EXPECT_EQ(engine->GetCtlBackgroundBrush(), nullptr); // classic look: no printed background
    AttributeDC dc;
    HDC hdc = dc.GetHDC();

    // Statics and buttons are transparent over the window: the null brush here.
    EXPECT_EQ(engine->HandleCtlColor(label, hdc, CTLCOLOR_STATIC), GetStockBrush(NULL_BRUSH));
    EXPECT_EQ(GetBkMode(hdc), TRANSPARENT);
    EXPECT_EQ(engine->HandleCtlColor(label, hdc, CTLCOLOR_BTN), GetStockBrush(NULL_BRUSH));

    // Edits asking as statics (read-only, disabled) get their state's colours, opaque.
    struct Case {
        HWND edit;
        UINT kind;
        COLORREF bk, text;
    };
    const Case cases[] = {
        {readOnly, CTLCOLOR_STATIC, 0xF0F0F0, GetSysColor(COLOR_WINDOWTEXT)},
        {disabled, CTLCOLOR_STATIC, GetSysColor(COLOR_BTNFACE), 0xF0F0F0},
        {edit, CTLCOLOR_EDIT, GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT)},
    };
    for (const Case& c : cases) {
        AttributeDC fresh;
        SetBkMode(fresh.GetHDC(), TRANSPARENT);
        HBRUSH brush = engine->HandleCtlColor(c.edit, fresh.GetHDC(), c.kind);
        EXPECT_EQ(brush, vm.GetEditBkBrush(c.edit));
        EXPECT_EQ(GetBkColor(fresh.GetHDC()), c.bk);
        EXPECT_EQ(GetTextColor(fresh.GetHDC()), c.text);
        // Asked as an edit the background mode stays as it was.
        EXPECT_EQ(GetBkMode(fresh.GetHDC()), c.kind == CTLCOLOR_EDIT ? TRANSPARENT : OPAQUE);
    }
    // Everything else is the base class's business.
    EXPECT_EQ(engine->HandleCtlColor(list, hdc, CTLCOLOR_LISTBOX), nullptr);
    EXPECT_EQ(engine->HandleCtlColor(label, hdc, CTLCOLOR_EDIT), nullptr);
    EXPECT_EQ(engine->HandleCtlColor(owner.m_hWnd, hdc, CTLCOLOR_DLG), nullptr);
}

TEST_F(EngineOnWindow, AControlThatColoursItselfAnswersFirst)
{
    struct OwnColours : CWnd {
        HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
        ~OwnColours() override { DeleteObject(brush); }
        BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
        {
            if (message != OCM__BASE + WM_CTLCOLORSTATIC)
                return CWnd::OnWndMsg(message, wParam, lParam, result);
            *result = reinterpret_cast<LRESULT>(brush);
            return TRUE;
        }
    } label;
    ASSERT_TRUE(label.SubclassWindow(control("Static", SS_LEFT, 0, 0)));
    AttributeDC dc;
    EXPECT_EQ(engine->HandleCtlColor(label.m_hWnd, dc.GetHDC(), CTLCOLOR_STATIC), label.brush);
}

TEST_F(EngineOnWindow, DeferredRelayoutRunsOnTheTimerDuringASizeLoop)
{
    CResizeableWnd::DeferredRelayout& d = engine->m_defer;
    // Off (as in the whole program): the size loop changes nothing.
    EXPECT_FALSE(feed(WM_ENTERSIZEMOVE));
    EXPECT_FALSE(d.deferring);
    EXPECT_EQ(NextTimerDue(GetTickCount()), -1);

    d.enabled = 1;
    EXPECT_FALSE(feed(WM_ENTERSIZEMOVE));
    EXPECT_TRUE(d.deferring);
    EXPECT_GE(NextTimerDue(GetTickCount()), 0); // timer 42 runs
    engine->layouts = 0;
    engine->Relayout(250, 120); // size steps: no layout while deferring
    EXPECT_EQ(engine->layouts, 0);
    EXPECT_TRUE(feed(WM_PAINT));
    EXPECT_TRUE(feed(WM_PAINT));
    EXPECT_EQ(d.suppressedPaints, 2);
    EXPECT_FALSE(feed(WM_TIMER, 7)); // another timer
    EXPECT_TRUE(feed(WM_TIMER, 42));
    EXPECT_EQ(engine->layouts, 1);
    EXPECT_EQ(d.timerRelayouts, 1);
    EXPECT_EQ(d.suppressedPaints, 0);
    EXPECT_TRUE(d.deferring);
    EXPECT_TRUE(feed(WM_TIMER, 42)); // nothing suppressed since: no layout
    EXPECT_EQ(engine->layouts, 1);
    EXPECT_TRUE(feed(WM_ERASEBKGND, reinterpret_cast<WPARAM>(AttributeDC().GetHDC())));

    EXPECT_FALSE(feed(WM_EXITSIZEMOVE));
    EXPECT_FALSE(d.deferring);
    EXPECT_EQ(engine->layouts, 2); // a relayout ran on the timer: once more at the end
    EXPECT_EQ(d.timerRelayouts, 0);
    EXPECT_EQ(NextTimerDue(GetTickCount()), -1);
    EXPECT_FALSE(feed(WM_PAINT)); // painting is back

    // A loop without a suppressed paint ends without a layout.
    feed(WM_ENTERSIZEMOVE);
    feed(WM_EXITSIZEMOVE);
    EXPECT_EQ(engine->layouts, 2);
    // Moving the window is no size loop.
    d.moving = 1;
    feed(WM_ENTERSIZEMOVE);
    EXPECT_FALSE(d.deferring);
}
