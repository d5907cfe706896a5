/*
 * Drives a report list view through window messages, holding nothing but its handle. Attach has to
 * come first, since the other members reach the control through that handle. Fill rebuilds the
 * rows from the owner's paths, and the selection methods return row numbers that match the order
 * of those paths until the next change.
 */
#include "app/disc/CompilationList.h"

#include "app/AurivoStrings.h"
#include "platform/ui/ContentType.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Input.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/ListViewMessages.h"
#include "platform/win/StringTable.h"
#include "vrx/controls/VrxListSelection.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr int kIconSize = 16;
constexpr COLORREF kMask = 0xFF00FF;
// The same colour as kMask, written as an opaque pixel. The two must change together, or the empty
// parts of the icons would show.
constexpr std::uint32_t kMaskPixel = 0xFFFF00FF;

// The desktop's file and folder icons side by side on the mask colour (an
// icon the theme lacks stays empty).
ImagePixels FileAndFolderIcons()
{
    ImagePixels strip{2 * kIconSize, kIconSize, std::vector<std::uint32_t>(2 * kIconSize * kIconSize, kMaskPixel)};
    const char* types[] = {"application/octet-stream", "inode/directory"};
    for (int i = 0; i < 2; ++i) {
        const ImagePixels icon = ui::ContentTypeIcon(types[i], kIconSize);
        // Skipping leaves this half of the strip in the mask colour, and also keeps the loops
        // below within the icon's pixels.
        if (icon.width != kIconSize || icon.height != kIconSize)
            continue;
        for (int y = 0; y < kIconSize; ++y)
            for (int x = 0; x < kIconSize; ++x) {
                const std::uint32_t pixel = icon.pixels[static_cast<std::size_t>(y * kIconSize + x)];
                // The mask knows only drawn or not drawn, so alpha 0x80 and above becomes opaque
                // and 0x7F and below stays masked. The folder (i = 1) goes to the right half: its
                // pixel x = 3, y = 2 lands at 2 * 32 + 16 + 3 = 83.
                if ((pixel >> 24) >= 0x80)
                    strip.pixels[static_cast<std::size_t>(y * strip.width + i * kIconSize + x)] = pixel | 0xFF000000;
            }
    }
    return strip;
}

} // namespace

void CCompilationList::Attach(CWnd* list)
{
    m_hWnd = list->m_hWnd;
    RECT client;
    list->GetClientRect(&client);
    const std::string heading = LoadStringResource(IDS_PATH_COLUMN);
    LVCOLUMNA column{LVCF_TEXT | LVCF_WIDTH, 0, 20, "", 0, 0};
    list->SendMessage(LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    column.pszText = heading.c_str();
    // The path column takes what the icon column's 20 leaves: a client width of 300 gives 280, and
    // one of 30 gives the minimum of 20.
    column.cx = std::max<int>(RectWidth(client) - 20, 20);
    list->SendMessage(LVM_INSERTCOLUMNA, 1, reinterpret_cast<LPARAM>(&column));
    HIMAGELIST images = ImageList_Create(kIconSize, kIconSize, ILC_COLOR32 | ILC_MASK, 2, 1);
    ImageList_AddMasked(images, FileAndFolderIcons(), kMask);
    list->SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    ImageList_Destroy(images);
}

void CCompilationList::Fill(const std::vector<std::string>& paths)
{
    Wnd()->SendMessage(LVM_DELETEALLITEMS);
    for (const std::string& path : paths) {
        std::error_code ec;
        LVITEMA row{};
        row.mask = LVIF_TEXT | LVIF_IMAGE;
        // The current count as index appends the row, which keeps the order of the paths.
        row.iItem = static_cast<int>(Wnd()->SendMessage(LVM_GETITEMCOUNT));
        row.pszText = "";
        // With the error code a path that is missing or cannot be read does not throw; it gets
        // icon 1, as a folder does.
        row.iImage = std::filesystem::is_regular_file(path, ec) ? 0 : 1;
        const int index = static_cast<int>(Wnd()->SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&row)));
        LVITEMA text{};
        text.iSubItem = 1;
        text.pszText = path.c_str();
        Wnd()->SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text));
    }
}

std::vector<int> CCompilationList::SelectedRows() const
{
    std::vector<int> rows;
    // Each search starts after the row given, and -1 starts before the first. With rows 1 and 4
    // selected it yields 1, 4, then -1, which ends the loop, so the result is in ascending order.
    for (int row = -1; (row = static_cast<int>(Wnd()->SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(row),
                                                                    LVNI_SELECTED))) >= 0;)
        rows.push_back(row);
    return rows;
}

int CCompilationList::SelectionMark() const
{
    const int count = static_cast<int>(Wnd()->SendMessage(LVM_GETITEMCOUNT));
    for (int row = 0; row < count; ++row)
        if (Wnd()->SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_FOCUSED) & LVIS_FOCUSED)
            return row;
    return -1;
}

void CCompilationList::SetState(int row, UINT state, UINT mask)
{
    LVITEMA item{};
    item.state = state;
    item.stateMask = mask;
    // Only the bits in the mask change, and row -1 applies the change to every row.
    Wnd()->SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void CCompilationList::SelectOnly(int row)
{
    // The list allows several selected rows, so the old selection and focus are cleared before the
    // new row is chosen.
    SetState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    SelectListItem(*Wnd(), row, TRUE);
}

void CCompilationList::SelectAll()
{
    SelectAllListItems(*Wnd());
}

bool CCompilationList::IsSelectAllKey(WORD key)
{
    // The key is a virtual key code, which is 'A' with or without Shift; the high bit of the key
    // state means Ctrl is down.
    return key == 'A' && (::GetKeyState(VK_CONTROL) & 0x8000);
}
