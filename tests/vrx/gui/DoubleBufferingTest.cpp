/*
 * Tests that the double-buffering base class calls the derived drawing code only when it has no
 * cached picture to copy. A painter counts its draws, and a host window paints into a memory
 * bitmap whose pixels can be read back. The tests cover cache hits and drops, window classes that
 * are painted uncached or left alone, owner-draw items and drawing code that throws.
 */
#include "platform/ui/Gdi.h"
#include "vrx/GdiPlusDoubleBuffering.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Gdiplus;

namespace {

// Fills its area in one colour and counts how often it really drew.
struct Painter : CGdiPlusDoubleBuffering {
    int draws = 0;
    bool resetWhileDrawing = false;
    bool fail = false;
    void Draw(Graphics& g, const Rect& r) override
    {
        // Counted before the possible throw, so a failed draw counts as well.
        ++draws;
        if (fail)
            throw std::runtime_error("drawing failed");
        SolidBrush brush{Color(0xFF2060A0)};
        g.FillRectangle(&brush, r);
        if (resetWhileDrawing)
            ResetCache();
    }
};

// A real window of a chosen class whose painting lands in a 60 x 30 bitmap. The bitmap keeps its
// size even when the window is 0 wide.
struct Host {
    Host(const char* cls, DWORD style, int width)
        : hwnd(CreateWindowEx(0, cls, "", style, 0, 0, width, 30, nullptr, 0, nullptr)), memory(60, 30)
    {
    }
    ~Host() { DestroyWindow(hwnd); }
    bool paint(Painter& p)
    {
        // The paint DC is lent for this one message and taken back afterwards. The painter is
        // called directly, so it need not be attached to the window.
        SetPaintDC(hwnd, memory.GetHDC(), false);
        // Starts at -1 so that the 0 checked below must have been written by HandleWndMsg, which
        // is expected even when it returns false.
        LRESULT result = -1;
        bool handled = p.HandleWndMsg(hwnd, WM_PAINT, &result);
        SetPaintDC(hwnd, nullptr, false);
        EXPECT_EQ(result, 0);
        return handled;
    }
    std::uint32_t pixel()
    {
        std::vector<std::uint32_t> px(60 * 30);
        memory.ReadPixels(px.data());
        // Column 10 of row 10 in a bitmap 60 wide, index 610; the mask drops the top byte and
        // leaves 0xRRGGBB.
        return px[10 * 60 + 10] & 0xFFFFFF;
    }
    HWND hwnd;
    MemoryDC memory;
};

} // namespace

TEST(DoubleBuffering, RepaintsFromTheCacheUntilItIsDropped)
{
    Host host("VRXTestCanvas", WS_POPUP, 50);
    Painter p;
    EXPECT_TRUE(host.paint(p));
    EXPECT_EQ(host.pixel(), 0x2060A0u);
    EXPECT_TRUE(host.paint(p));
    EXPECT_EQ(p.draws, 1);
    LRESULT r;
    EXPECT_FALSE(p.HandleWndMsg(host.hwnd, WM_SIZE, &r)); // drops the cache, host goes on
    host.paint(p);
    EXPECT_EQ(p.draws, 2);
    EXPECT_TRUE(p.HandleWndMsg(host.hwnd, WM_ERASEBKGND, &r)); // never erased by the system

    // A reset from inside the drawing code leaves the new cache in place.
    p.ResetCache();
    // The first paint draws and resets from within, which makes 3 draws; the second must come from
    // the cache and leave the count at 3.
    p.resetWhileDrawing = true;
    host.paint(p);
    host.paint(p);
    EXPECT_EQ(p.draws, 3);
}

TEST(DoubleBuffering, ClassesDecideHowItPaints)
{
    {
        Host empty("VRXTestCanvas", WS_POPUP, 0);
        Painter p;
        EXPECT_TRUE(empty.paint(p)); // handled, nothing drawn
        EXPECT_EQ(p.draws, 0);
    }
    {
        Host button("Button", WS_POPUP | BS_OWNERDRAW, 50);
        Painter p;
        EXPECT_FALSE(button.paint(p)); // left to the owner-draw path
        EXPECT_EQ(p.draws, 0);
    }
    {
        Host list("ListBox", WS_POPUP | LBS_OWNERDRAWFIXED, 50);
        Painter p;
        list.paint(p);
        list.paint(p);
        EXPECT_EQ(p.draws, 2); // uncached
        EXPECT_EQ(list.pixel(), 0x2060A0u);
    }
}

TEST(DoubleBuffering, OwnerDrawItemsAreCachedPerItemState)
{
    struct ItemPainter : CGdiPlusDoubleBuffering {
        int draws = 0;
        UINT lastState = 0;
        void DrawOwnerItem(Graphics& g, const Rect& r, UINT, UINT, UINT state, UINT_PTR) override
        {
            ++draws;
            lastState = state;
            SolidBrush brush{Color(state ? 0xFF000000 : 0xFFFFFFFF)};
            g.FillRectangle(&brush, r);
        }
    } p;
    MemoryDC memory(40, 20);
    DRAWITEMSTRUCT item{};
    item.hDC = memory.GetHDC();
    item.rcItem = RECT{0, 0, 40, 20};
    p.HandleDrawItem(item);
    item.itemID = 7; // the id is not part of the cache key
    p.HandleDrawItem(item);
    EXPECT_EQ(p.draws, 1);
    // State 1 does not match the picture stored for state 0, so the item is drawn a second time.
    item.itemState = 1;
    p.HandleDrawItem(item);
    EXPECT_EQ(p.draws, 2);
    EXPECT_EQ(p.lastState, 1u);
}

TEST(DoubleBuffering, DrawingThatThrowsLeavesThePaintUnhandled)
{
    // The plain canvas takes the cached path, the owner-drawn list box the uncached one.
    for (auto [cls, style] : {std::pair{"VRXTestCanvas", WS_POPUP}, std::pair{"ListBox", WS_POPUP | LBS_OWNERDRAWFIXED}}) {
        SCOPED_TRACE(cls);
        Host host(cls, style, 50);
        Painter p;
        p.fail = true;
        EXPECT_FALSE(host.paint(p));
        // The next paint draws again, cached or not.
        p.fail = false;
        EXPECT_TRUE(host.paint(p));
        // One failed draw and one good one. Had the failed attempt left a cache behind, the count
        // would have stayed at 1.
        EXPECT_EQ(p.draws, 2);
        EXPECT_EQ(host.pixel(), 0x2060A0u);
    }
}
