// A list view tells its parent of real input: a double-clicked row, a key
// pressed in it, and a drag of rows begun with the left button.
#include "platform/ui/Input.h"
#include "platform/ui/ListViewMessages.h"
#include "platform/ui/Wnd.h"

#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// One notification as the parent got it. A key notice names no row, so row is -1 there; the others
// leave key at 0.
struct Notice {
    UINT code;
    int row;
    WORD key;
};

class Parent : public CWnd {
public:
    Parent()
    {
        CreateEx(0, "ListNotifyParent", "Lista", WS_POPUP | WS_VISIBLE, RECT{60, 60, 360, 300}, nullptr, 0);
        list = ::CreateWindowEx(0, "SysListView32", "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 10, 10, 280, 220, m_hWnd, 50032, nullptr);
        LVCOLUMNA col{LVCF_TEXT | LVCF_WIDTH, 0, 250, "Nombre", 0, 0};
        ::SendMessage(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&col));
        for (int r = 0; r < 5; ++r) {
            std::string text = "pista " + std::to_string(r) + ".wav";
            LVITEMA item{LVIF_TEXT, r, 0, 0, 0, text.c_str(), 0};
            ::SendMessage(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        }
    }
    // The window goes here, not in the base's destructor, so that messages sent while it is
    // destroyed still reach this class's OnWndMsg with notices alive.
    ~Parent() override { DestroyWindow(); }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == WM_NOTIFY && wParam == 50032) {
            auto* header = reinterpret_cast<const NMHDR*>(lParam);
            // The code decides which structure lParam points to: a key notice is an NMLVKEYDOWN,
            // which has no iItem to read.
            if (header->code == LVN_KEYDOWN)
                notices.push_back({header->code, -1, reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey});
            else
                notices.push_back({header->code, reinterpret_cast<const NMLISTVIEW*>(lParam)->iItem, 0});
        }
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
    bool has(UINT code) const
    {
        for (const Notice& n : notices)
            if (n.code == code)
                return true;
        return false;
    }
    // Gives the earliest notice with this code. With no match it falls back to the first one held,
    // so notices must not be empty; the test waits for has() with the same code before each call.
    const Notice& first(UINT code) const
    {
        for (const Notice& n : notices)
            if (n.code == code)
                return n;
        return notices.front();
    }
    HWND list;
    std::vector<Notice> notices;
};

wxPoint rowCentre(HWND list, int row)
{
    // LVM_GETITEMRECT reads from left which part of the row is wanted, then overwrites the
    // rectangle with the answer in client coordinates.
    RECT r{LVIR_BOUNDS, 0, 0, 0};
    ::SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    return WxWidgetOf(list)->ClientToScreen(wxPoint(40, (r.top + r.bottom) / 2));
}

} // namespace

TEST(ListViewNotify, DoubleClickKeysAndDragReachTheParent)
{
    Parent parent;
    ASSERT_TRUE(waitFor([&] { return WxWidgetOf(parent.list)->IsShownOnScreen(); }));
    pump(200);
    wxUIActionSimulator sim;
    sim.MouseMove(rowCentre(parent.list, 2));
    pump(60);
    sim.MouseDblClick();
    ASSERT_TRUE(waitFor([&] { return parent.has(LVN_ITEMACTIVATE); }));
    EXPECT_EQ(parent.first(LVN_ITEMACTIVATE).row, 2);

    pressKey(WXK_DELETE);
    ASSERT_TRUE(waitFor([&] { return parent.has(LVN_KEYDOWN); }));
    EXPECT_EQ(parent.first(LVN_KEYDOWN).key, VK_DELETE);

    wxPoint from = rowCentre(parent.list, 1);
    std::string steps = "mousemove " + std::to_string(from.x) + " " + std::to_string(from.y) + " sleep 0.2 mousedown 1";
    // The button stays down through six moves, which end 36 right of and 48 below the start.
    for (int i = 1; i <= 6; ++i)
        steps += " sleep 0.05 mousemove " + std::to_string(from.x + 6 * i) + " " + std::to_string(from.y + 8 * i);
    // The ampersand lets the shell return at once, so the test is already waiting for the notice
    // while the pointer still moves.
    ASSERT_EQ(0, std::system(("xdotool " + steps + " sleep 0.2 mouseup 1 &").c_str()));
    ASSERT_TRUE(waitFor([&] { return parent.has(LVN_BEGINDRAG); }, 6000));
    EXPECT_EQ(parent.first(LVN_BEGINDRAG).row, 1);
    pump(400);
}
