// The list views' row helpers: selection and the drag image of the
// selected rows.
#include "vrx/controls/VrxListDragImage.h"
#include "vrx/controls/VrxListSelection.h"

#include "platform/ui/ListViewMessages.h"
#include "platform/ui/SysColors.h"

#include "ControlHost.h"

#include <gtest/gtest.h>

namespace {

// A report list of rows "pista 0" to "pista n-1", a few rows high.
struct ListFixture {
    // The rows are inserted through plain messages before the window is subclassed, so the CWnd
    // wraps a list that is already filled.
    explicit ListFixture(int rows) : host(300, 200)
    {
        hwnd = ::CreateWindowEx(0, "SysListView32", "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 5, 5, 280, 120, host.hwnd, 100, nullptr);
        LVCOLUMNA col{LVCF_TEXT | LVCF_WIDTH, 0, 200, "Nombre", 0, 0};
        ::SendMessage(hwnd, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&col));
        for (int r = 0; r < rows; ++r) {
            std::string text = "pista " + std::to_string(r);
            LVITEMA item{LVIF_TEXT, r, 0, 0, 0, text.c_str(), 0};
            ::SendMessage(hwnd, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        }
        list.SubclassWindow(hwnd);
    }
    // The mask limits the answer to the two bits, so tests can compare the result for equality.
    UINT state(int row) const
    {
        return static_cast<UINT>(list.SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED | LVIS_FOCUSED));
    }
    // Members are destroyed in reverse order, so the wrapper goes before the host that owns the
    // window.
    ControlHost host;
    HWND hwnd;
    CWnd list;
};

} // namespace

TEST(ListRows, SelectingARowKeepsTheOthersAndScrollsItIntoView)
{
    ListFixture f(40);
    EXPECT_TRUE(SelectListItem(f.list, 2, FALSE));
    EXPECT_TRUE(SelectListItem(f.list, 35, TRUE));
    EXPECT_EQ(f.state(2), LVIS_SELECTED);
    EXPECT_EQ(f.state(35), LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(f.list.SendMessage(LVM_GETSELECTEDCOUNT), 2);
    // The scrolling may settle after the call returns, so this polls until row 35 lies within the
    // page that starts at the top row.
    EXPECT_TRUE(waitFor([&] {
        auto top = f.list.SendMessage(LVM_GETTOPINDEX), page = f.list.SendMessage(LVM_GETCOUNTPERPAGE);
        return top > 0 && top <= 35 && 35 < top + page;
    }));
    // With 40 rows the valid indices are 0 to 39, so 40 and -1 are refused and the count of
    // selected rows stays at 2.
    EXPECT_FALSE(SelectListItem(f.list, 40, TRUE));
    EXPECT_FALSE(SelectListItem(f.list, -1, FALSE));
    EXPECT_EQ(f.list.SendMessage(LVM_GETSELECTEDCOUNT), 2);
}

TEST(ListRows, SelectAllSelectsEveryRow)
{
    ListFixture f(6);
    SelectListItem(f.list, 4, FALSE);
    EXPECT_TRUE(SelectAllListItems(f.list));
    EXPECT_EQ(f.list.SendMessage(LVM_GETSELECTEDCOUNT), 6);
    // Selecting all also gives row 0 the focus, although row 4 was the one selected before.
    EXPECT_EQ(f.state(0), LVIS_SELECTED | LVIS_FOCUSED);
    std::vector<int> selected;
    // A start of -1 makes the search include row 0; it ends when the message returns -1 for no
    // further row.
    for (int r = -1; (r = static_cast<int>(f.list.SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(r), LVNI_SELECTED))) >= 0;)
        selected.push_back(r);
    EXPECT_EQ(selected, (std::vector<int>{0, 1, 2, 3, 4, 5}));

    ListFixture empty(0);
    EXPECT_FALSE(SelectAllListItems(empty.list));
}

TEST(ListRows, DragImageJoinsTheSelectedRowsInView)
{
    ListFixture f(40);
    POINT at{-1, -1};
    // With no row selected there is nothing to draw, and the result is null.
    EXPECT_EQ(CreateListDragImage(f.list, &at), nullptr);
    for (int row : {1, 3, 35})
        SelectListItem(f.list, row, FALSE);
    // LVM_GETITEMRECT reads the wanted part from the left field before it overwrites the
    // rectangle, hence LVIR_BOUNDS there.
    RECT first{LVIR_BOUNDS, 0, 0, 0}, third{LVIR_BOUNDS, 0, 0, 0}, client;
    ASSERT_TRUE(f.list.SendMessage(LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&first)));
    ASSERT_TRUE(f.list.SendMessage(LVM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&third)));
    f.list.GetClientRect(&client);
    ASSERT_EQ(f.list.SendMessage(LVM_GETTOPINDEX), 0);
    // Guards the premise of the test: with fewer than 30 rows to a page and row 0 on top, row 35
    // cannot be in view.
    ASSERT_LT(f.list.SendMessage(LVM_GETCOUNTPERPAGE), 30);

    HIMAGELIST images = CreateListDragImage(f.list, &at);
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(at.x, std::max<LONG>(first.left, 0));
    EXPECT_EQ(at.y, first.top);
    ASSERT_EQ(ImageList_GetImageCount(images), 1);
    ImagePixels image = ImageList_GetImage(images, 0);
    // Row 35 is out of view: the image ends with row 3.
    EXPECT_EQ(image.height, third.bottom - first.top);
    EXPECT_LE(image.width, client.right);
    auto pixel = [&](int x, int y) { return image.pixels[std::size_t(y) * image.width + x]; };
    COLORREF band = GetSysColor(COLOR_HIGHLIGHT);
    // COLORREF keeps red in the low byte while the image has alpha on top and blue lowest, so the
    // channels are put in order by hand.
    EXPECT_EQ(pixel(1, 1), 0xFF000000u | (GetRValue(band) << 16) | (GetGValue(band) << 8) | GetBValue(band));
    // The unselected row between them and the space right of a label are see-through.
    int between = (third.top - first.top) - RectHeight(first) / 2;
    // Row 3 starts two row heights below row 1, so going back half a height lands in the middle of
    // row 2.
    EXPECT_EQ(pixel(1, between) >> 24, 0u);
    EXPECT_EQ(pixel(image.width - 1, 1) >> 24, 0u);
    ImageList_Destroy(images);
}
