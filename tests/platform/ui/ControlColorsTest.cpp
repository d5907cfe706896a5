/*
 * Tests how controls learn their colours from the parent window and how brushes give the colour of
 * a point. A control's class and style choose the WM_CTLCOLOR message; the parent gets it with a
 * DC, sets text colour and background mode on that DC and returns a brush, and AskControlColors
 * reads all of it back into one struct. The brush test needs no window, only a DC that carries the
 * brush origin.
 */
#include "platform/ui/ControlColors.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A parent that answers every control with one brush, red text and a
// transparent background, and logs what it was asked.
class ColouringParent : public CWnd {
public:
    // The parent owns this brush and deletes it with itself; the answer only lends out the handle.
    HBRUSH m_brush = CreateSolidBrush(RGB(1, 2, 3));
    std::vector<UINT> m_asked;
    ~ColouringParent() override { DeleteObject(m_brush); }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // The WM_CTLCOLOR messages have consecutive numbers, so one range check covers them from
        // message box to static.
        if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
            m_asked.push_back(message);
            HDC hdc = reinterpret_cast<HDC>(wParam);
            // Logged above but left to the default handling, so the question is counted although
            // no colours are set.
            if (reinterpret_cast<HWND>(lParam) == m_silent)
                return CWnd::OnWndMsg(message, wParam, lParam, result);
            SetTextColor(hdc, RGB(255, 0, 0));
            SetBkMode(hdc, TRANSPARENT);
            *result = reinterpret_cast<LRESULT>(m_brush);
            return TRUE;
        }
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
    HWND m_silent = nullptr;
};

HWND child(const CWnd& parent, const char* cls, DWORD style)
{
    return CreateWindowEx(0, cls, "", WS_CHILD | style, 0, 0, 20, 10, parent.m_hWnd, 0, nullptr);
}

} // namespace

TEST(ControlColors, EachKindOfControlAsksWithItsMessage)
{
    ui::SetUiThread();
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, "#32770", "", WS_POPUP, RECT{0, 0, 100, 100}, nullptr, 0));
    struct Case {
        const char* cls;
        DWORD style;
        UINT message;
    };
    // A read-only or disabled edit asks like a static, as do check boxes, radio buttons and group
    // boxes, while push buttons and owner-drawn ones ask as buttons. Class names match in either
    // case, as "edit" shows. Message 0 means the control asks nothing.
    const Case cases[] = {
        {"Static", SS_LEFT, WM_CTLCOLORSTATIC},
        {"Edit", 0, WM_CTLCOLOREDIT},
        {"edit", ES_READONLY, WM_CTLCOLORSTATIC},
        {"Edit", WS_DISABLED, WM_CTLCOLORSTATIC},
        {"Button", BS_PUSHBUTTON, WM_CTLCOLORBTN},
        {"Button", BS_DEFPUSHBUTTON, WM_CTLCOLORBTN},
        {"Button", BS_OWNERDRAW, WM_CTLCOLORBTN},
        {"Button", BS_AUTOCHECKBOX, WM_CTLCOLORSTATIC},
        {"Button", BS_AUTORADIOBUTTON, WM_CTLCOLORSTATIC},
        {"Button", BS_GROUPBOX, WM_CTLCOLORSTATIC},
        {"ListBox", 0, WM_CTLCOLORLISTBOX},
        {"ScrollBar", 0, WM_CTLCOLORSCROLLBAR},
        {"msctls_trackbar32", 0, WM_CTLCOLORSTATIC},
        {"SysListView32", 0, 0},
        {"msctls_progress32", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cls << " " << std::hex << c.style);
        HWND control = child(parent, c.cls, c.style);
        EXPECT_EQ(CtlColorMessage(control), c.message);
        DestroyWindow(control);
    }
}

TEST(ControlColors, TheParentsAnswerIsReadFromTheDc)
{
    ui::SetUiThread();
    ColouringParent parent;
    ASSERT_TRUE(parent.CreateEx(0, "#32770", "", WS_POPUP, RECT{0, 0, 100, 100}, nullptr, 0));
    HWND label = child(parent, "Static", SS_LEFT);
    HWND list = child(parent, "ListBox", 0);
    AttributeDC dc;

    // The same struct is filled again below, so the second call must also clear what the first one
    // set.
    ControlColors c;
    ASSERT_TRUE(AskControlColors(label, dc.GetHDC(), c));
    EXPECT_EQ(c.brush, parent.m_brush);
    EXPECT_TRUE(c.textSet);
    EXPECT_EQ(c.text, RGB(255, 0, 0));
    EXPECT_TRUE(c.transparent);
    EXPECT_FALSE(c.bkSet);

    // The same DC asked again for a control the parent leaves alone: nothing
    // of the earlier answer stays.
    parent.m_silent = list;
    ASSERT_TRUE(AskControlColors(list, dc.GetHDC(), c));
    EXPECT_EQ(c.brush, nullptr);
    EXPECT_FALSE(c.textSet);
    EXPECT_FALSE(c.transparent);
    EXPECT_EQ(parent.m_asked, (std::vector<UINT>{WM_CTLCOLORSTATIC, WM_CTLCOLORLISTBOX}));

    // No parent, or a control that asks nothing: no question at all.
    HWND orphan = CreateWindowEx(0, "Static", "", 0, 0, 0, 5, 5, nullptr, 0, nullptr);
    EXPECT_FALSE(AskControlColors(orphan, dc.GetHDC(), c));
    EXPECT_FALSE(AskControlColors(child(parent, "SysListView32", 0), dc.GetHDC(), c));
    // Still the two questions from before: neither call reached the parent.
    EXPECT_EQ(parent.m_asked.size(), 2u);
    DestroyWindow(orphan);
}

TEST(Brushes, PatternsLineUpWithTheBrushOrigin)
{
    // 2 x 2: red, green / blue, white.
    const std::uint32_t pixels[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    // Pixels are 0xAARRGGBB, while RGB() puts red in the low byte, so the two cannot be compared
    // as plain numbers.
    HBRUSH brush = CreatePatternBrush(2, 2, pixels);
    ASSERT_NE(brush, nullptr);
    AttributeDC dc;
    HDC hdc = dc.GetHDC();
    EXPECT_EQ(BrushColourAt(brush, hdc, POINT{0, 0}), RGB(255, 0, 0));
    // Points wrap around the pattern on both sides of 0: x = 3 is column 1, green, and x = -2 is
    // column 0, so row 1 gives blue.
    EXPECT_EQ(BrushColourAt(brush, hdc, POINT{3, 0}), RGB(0, 255, 0));
    EXPECT_EQ(BrushColourAt(brush, hdc, POINT{-2, 1}), RGB(0, 0, 255));
    // A control at (5, 3) of its window sets the origin to (-5, -3): its own
    // point (0, 0) shows the pattern's pixel (5, 3) = (1, 1).
    POINT old;
    ASSERT_TRUE(SetBrushOrgEx(hdc, -5, -3, &old));
    EXPECT_EQ(old.x, 0);
    EXPECT_EQ(BrushColourAt(brush, hdc, POINT{0, 0}), RGB(255, 255, 255));
    // (1, 1) plus (5, 3) is (6, 4), which wraps to pixel (0, 0), red.
    EXPECT_EQ(BrushColourAt(brush, hdc, POINT{1, 1}), RGB(255, 0, 0));
    POINT origin;
    ASSERT_TRUE(GetBrushOrgEx(hdc, &origin));
    EXPECT_EQ(origin.x, -5);
    EXPECT_EQ(origin.y, -3);
    BrushInfo info;
    ASSERT_TRUE(GetBrushInfo(brush, info));
    EXPECT_EQ(info.kind, BrushInfo::Pattern);
    EXPECT_EQ(info.width, 2);

    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(brush)); // gone: no brush any more
    EXPECT_FALSE(GetBrushInfo(brush, info));
    // A pattern without width is refused.
    EXPECT_EQ(CreatePatternBrush(0, 2, pixels), nullptr);

    HBRUSH none = GetStockBrush(NULL_BRUSH);
    EXPECT_EQ(BrushColourAt(none, hdc, POINT{0, 0}), CLR_INVALID);
    // Deleting a stock brush reports success but leaves it usable, unlike the created brush above.
    EXPECT_TRUE(DeleteObject(none));
    EXPECT_EQ(GetStockBrush(NULL_BRUSH), none); // stock brushes stay
    EXPECT_TRUE(GetBrushInfo(none, info));
    // Drawing needs a drawing surface.
    EXPECT_FALSE(FillRect(hdc, RECT{0, 0, 2, 2}, none));
}
