#include "platform/ui/GdiText.h"
#include "platform/ui/WxDc.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

namespace {

// Columns of a 40-pixel-high strip that hold ink (anything not white),
// each with its highest inked row.
std::vector<int> TopInkPerColumn(const std::string& text, UINT format, int width)
{
    wxBitmap bitmap(300, 40, 24);
    wxMemoryDC memory(bitmap);
    memory.SetBackground(*wxWHITE_BRUSH);
    memory.Clear();
    HDC__ hdc;
    hdc.dc = &memory;
    RECT rect{0, 0, width, 40};
    DrawText(&hdc, text, &rect, format | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    memory.SelectObject(wxNullBitmap);
    wxImage image = bitmap.ConvertToImage();
    std::vector<int> top(300, -1);
    for (int x = 0; x < 300; ++x)
        for (int y = 39; y >= 0; --y)
            if (image.GetRed(x, y) < 128)
                top[std::size_t(x)] = y;
    return top;
}

// The highest inked row in columns from..to, or -1.
int TopIn(const std::vector<int>& top, int from, int to)
{
    int best = -1;
    for (int x = from; x <= to; ++x)
        if (int y = top[std::size_t(x)]; y >= 0 && (best < 0 || y < best))
            best = y;
    return best;
}

int LastInked(const std::vector<int>& top)
{
    for (int x = int(top.size()) - 1; x >= 0; --x)
        if (top[std::size_t(x)] >= 0)
            return x;
    return -1;
}

} // namespace

// A line too long for its rectangle ends in an ellipsis: low dots at the
// right end instead of a letter cut through by the edge.
TEST(GdiText, ALineTooLongEndsInAnEllipsis)
{
    const std::string text = "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMM";
    std::vector<int> cut = TopInkPerColumn(text, 0, 100);
    std::vector<int> ended = TopInkPerColumn(text, DT_END_ELLIPSIS, 100);
    int tallTop = TopIn(cut, 0, 10);
    ASSERT_GE(tallTop, 0);
    EXPECT_LE(TopIn(cut, 94, 99), tallTop + 1); // an M cut by the edge
    int last = LastInked(ended);
    ASSERT_GT(last, 50);
    ASSERT_LT(last, 100);
    EXPECT_GT(TopIn(ended, last - 1, last), tallTop + 5); // a dot, well below the letters' tops
    EXPECT_LE(TopIn(ended, 0, 10), tallTop + 1);

    // A text that fits is drawn as it is.
    EXPECT_EQ(TopInkPerColumn("MM", DT_END_ELLIPSIS, 100), TopInkPerColumn("MM", 0, 100));
}
