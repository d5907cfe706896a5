/*
 * Fills a report list with log rows and keeps its last column fitted to the window. Setup has to
 * run first: it creates the icons and the three columns and measures a sample time stamp, from
 * which m_nReserve gets the width taken by the first two columns. Setup and later WM_SIZE messages
 * size the description column from that value, while AddEntry appends rows and scrolls to them.
 */
#include "vrx/controls/VRXLogListCtrl.h"

#include "platform/ui/ListViewMessages.h"
#include "platform/ui/SysColors.h"
#include "platform/win/StringTable.h"
#include "vrx/controls/VRXControlResources.h"

namespace {

constexpr UINT IDS_TIME = 30007;
constexpr UINT IDS_DESCRIPTION = 30006;
constexpr DWORD kTimeFormat = 43; // date with four-digit year, time with seconds

std::string formatTime(CVRXTime time)
{
    std::string text;
    FormatFileTime(text, time, kTimeFormat, LOCALE_USER_DEFAULT);
    return text;
}

} // namespace

CVRXLogListCtrl::~CVRXLogListCtrl()
{
    // The LVS_SHAREIMAGELISTS style set in Setup keeps the list view from destroying the images,
    // so that is left to this class.
    ImageList_Destroy(m_imageList);
}

void CVRXLogListCtrl::InsertColumn(int index, const char* text, int format, int width)
{
    LVCOLUMNA column{LVCF_FMT | LVCF_TEXT | LVCF_WIDTH, format, width, text, 0, index};
    SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
}

void CVRXLogListCtrl::Setup()
{
    RegisterControlResources();
    UINT depth = ILC_COLOR32 | ILC_MASK; // the screen always has more than 256 colours
    m_imageList = ImageList_Create(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), depth, 3, 1);
    // If the bitmap is not found, the image list stays empty and the rows are still added. Magenta
    // pixels become transparent.
    ImageResource icons;
    if (FindImageResource(IDB_LOG_ENTRY_ICONS, RT_BITMAP_NAME, icons) && icons.generator)
        ImageList_AddMasked(m_imageList, icons.generator(), 0xFF00FF);
    SendMessage(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(GetSysColor(COLOR_WINDOW)));
    SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_imageList));
    ModifyStyle(0, LVS_REPORT | LVS_SHAREIMAGELISTS | LVS_AUTOARRANGE);
    InsertColumn(0, "", LVCFMT_CENTER, 20);
    InsertColumn(1, LoadStringResource(IDS_TIME).c_str(), LVCFMT_CENTER, 0);
    InsertColumn(2, LoadStringResource(IDS_DESCRIPTION).c_str(), LVCFMT_LEFT, 0);
    std::string now = formatTime(CVRXTime("Now"));
    int width = static_cast<int>(SendMessage(LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(now.c_str())));
    SendMessage(LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(static_cast<WORD>(width + 20), 0));
    // The icon column's 20 plus the time column's width + 20: a stamp 120 pixels wide gives a time
    // column of 140 and a reserve of 160.
    m_nReserve = width + 40;
    FitDescriptionColumn();
}

void CVRXLogListCtrl::FitDescriptionColumn()
{
    // Zero until Setup has measured the stamp; a WM_SIZE before that has no columns to fit.
    if (m_nReserve == 0)
        return;
    RECT client;
    GetClientRect(&client);
    int scroll = GetSystemMetrics(SM_CXVSCROLL);
    // Room for the vertical scroll bar is kept even while it is hidden. With a reserve of 160 and
    // a bar of 17, a client width of 600 gives 423; at 177 or less the column falls back to 100.
    int width = scroll + m_nReserve < RectWidth(client) ? RectWidth(client) - scroll - m_nReserve : 100;
    SendMessage(LVM_SETCOLUMNWIDTH, 2, MAKELPARAM(static_cast<WORD>(width), 0));
}

int CVRXLogListCtrl::AddEntry(int kind, CVRXTime time, const std::string& text)
{
    int index = static_cast<int>(SendMessage(LVM_GETITEMCOUNT));
    std::string stamp = formatTime(time.IsNonZero() ? time : CVRXTime("Now"));
    // The kind serves directly as the icon's index. Insertion sets only the first cell, so time
    // and text need messages of their own.
    LVITEMA row{LVIF_TEXT | LVIF_IMAGE, index, 0, 0, 0, "", 0, kind};
    index = static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&row)));
    LVITEMA cell{LVIF_TEXT, index, 1, 0, 0, stamp.c_str(), 0};
    SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&cell));
    cell.iSubItem = 2;
    cell.pszText = text.c_str();
    SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&cell));
    SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
    return index;
}

BOOL CVRXLogListCtrl::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_SIZE)
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    // The default handling goes first, so the client area is measured after the list has dealt
    // with its new size.
    LRESULT r = DefWindowProc(message, wParam, lParam);
    FitDescriptionColumn();
    if (result)
        *result = r;
    return TRUE;
}
