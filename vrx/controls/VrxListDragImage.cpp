/*
 * Paints the selected rows in view into one picture for a drag. The rows' rectangles are gathered
 * first, their union sets the picture's size, and each label is then drawn at its place in it. The
 * list is read through window messages alone, so any list view window will do.
 */
#include "vrx/controls/VrxListDragImage.h"

#include "platform/ui/Font.h"
#include "platform/ui/ListViewMessages.h"
#include "platform/ui/PixelLayer.h"
#include "platform/ui/SysColors.h"

#include <algorithm>
#include <vector>

namespace {

// Red and blue are equal, so the value means the same colour in either byte order.
constexpr COLORREF kMagenta = 0xFF00FF;

struct Row {
    int index;
    RECT rect;
};

std::string rowText(CWnd& list, int row)
{
    // Room for 259 characters and the closing zero; a longer label is cut. Zeroed, so a row that
    // gives no text reads as empty.
    char text[260] = {};
    LVITEMA item{LVIF_TEXT, row, 0, 0, 0, text, static_cast<int>(sizeof text)};
    list.SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

// The selected rows in view, each clipped to the client width.
std::vector<Row> selectedRowsInView(CWnd& list)
{
    RECT client;
    list.GetClientRect(&client);
    int count = static_cast<int>(list.SendMessage(LVM_GETITEMCOUNT));
    int top = static_cast<int>(list.SendMessage(LVM_GETTOPINDEX));
    // With top 10, a page of 5 and 12 rows this is min(14, 11) = 11. An empty list gives -1 and
    // the loop does not run.
    int last = std::min(top + static_cast<int>(list.SendMessage(LVM_GETCOUNTPERPAGE)) - 1, count - 1);
    std::vector<Row> rows;
    for (int r = std::max(top, 0); r <= last; ++r) {
        if (!(list.SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(r), LVIS_SELECTED) & LVIS_SELECTED))
            continue;
        // The message reads from the left field which rectangle is wanted, then overwrites all
        // four fields.
        RECT rect{LVIR_BOUNDS, 0, 0, 0};
        if (!list.SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&rect)))
            continue;
        // A list scrolled sideways gives a negative left. Rows clipped to nothing are left out, so
        // the union has a positive width and height.
        rect.left = std::max<LONG>(rect.left, 0);
        rect.right = std::min<LONG>(rect.right, client.right);
        if (rect.right > rect.left && rect.bottom > rect.top)
            rows.push_back(Row{r, rect});
    }
    return rows;
}

// A row as the list shows it dragged: its label on the highlight colour.
void drawRow(PixelLayer& layer, const RECT& at, const std::string& text, const LOGFONT& font)
{
    SIZE size = PixelLayer::MeasureText(text, font);
    // The label gets 4 pixels on each side: a 60-pixel text at left 10 makes a band from 10 to 78,
    // unless the row ends sooner and the text is shortened with an ellipsis.
    RECT band{at.left, at.top, std::min<LONG>(at.left + size.cx + 8, at.right), at.bottom};
    layer.FillRect(band, GetSysColor(COLOR_HIGHLIGHT));
    RECT label{band.left + 4, band.top, band.right, band.bottom};
    layer.DrawText(text, label, font, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS,
                   GetSysColor(COLOR_HIGHLIGHTTEXT));
}

} // namespace

HIMAGELIST CreateListDragImage(CWnd& list, POINT* topLeft)
{
    std::vector<Row> rows = selectedRowsInView(list);
    if (rows.empty())
        return nullptr;
    RECT joined = rows.front().rect;
    // Rows at 20 to 40 and 60 to 80 join to 20 to 80; the gap between them stays magenta and so
    // see-through.
    for (const Row& row : rows)
        joined = RECT{std::min(joined.left, row.rect.left), std::min(joined.top, row.rect.top),
                      std::max(joined.right, row.rect.right), std::max(joined.bottom, row.rect.bottom)};
    LOGFONT font{};
    GetDefaultGuiLogFont(&font);
    PixelLayer layer(RectWidth(joined), RectHeight(joined), kMagenta);
    for (const Row& row : rows) {
        RECT at = row.rect;
        OffsetRect(&at, -joined.left, -joined.top);
        drawRow(layer, at, rowText(list, row.index), font);
    }
    ImagePixels image{layer.Width(), layer.Height(), {}};
    const std::uint32_t* pixels = layer.Pixels();
    // Only the top byte is forced on; the 24 colour bits stay as drawn, so the ground keeps the
    // magenta that the mask is made from.
    for (std::size_t i = 0, n = std::size_t(layer.Width()) * layer.Height(); i < n; ++i)
        image.pixels.push_back(0xFF000000u | pixels[i]);
    HIMAGELIST images = ImageList_Create(layer.Width(), layer.Height(), ILC_MASK | ILC_COLOR32, 0, 1);
    ImageList_AddMasked(images, image, kMagenta);
    if (topLeft)
        *topLeft = POINT{joined.left, joined.top};
    return images;
}
