// The list view's messages and flags beyond those of Messages.h.
#pragma once

#include "platform/ui/Messages.h"
#include "platform/ui/Window.h"

constexpr UINT LVM_GETITEMA = LVM_FIRST + 5;
constexpr UINT LVM_SETBKCOLOR = LVM_FIRST + 1;
constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
constexpr UINT LVM_GETSTRINGWIDTHA = LVM_FIRST + 17;
constexpr UINT LVM_GETITEMTEXTA = LVM_FIRST + 45;
constexpr UINT LVM_GETTOPINDEX = LVM_FIRST + 39;
constexpr UINT LVM_GETCOUNTPERPAGE = LVM_FIRST + 40;
// Item states: wParam the row (-1: every row), lParam an LVITEMA with the
// state and its mask; LVM_GETNEXTITEM gives the next row after wParam (-1:
// from the start) with the lParam flags, -1 when none.
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
// The row's whole rectangle in client coordinates (lParam a RECT whose
// left is LVIR_BOUNDS).
constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;
constexpr int LVIR_BOUNDS = 0;
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
// The row's image (an LVITEMA with LVIF_IMAGE); every row removed.
constexpr UINT LVM_SETITEMA = LVM_FIRST + 6;
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
// One row removed (wParam the row); FALSE for a row the list does not have.
constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
// Extended styles (lParam the styles, wParam the mask; 0 = every style):
// the grid lines show; the others are the toolkit's own.
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
constexpr DWORD LVS_EX_GRIDLINES = 0x0001;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;
constexpr DWORD LVS_EX_INFOTIP = 0x0400;
constexpr UINT LVIS_FOCUSED = 0x1;
constexpr UINT LVIS_SELECTED = 0x2;
constexpr UINT LVNI_ALL = 0x0;
constexpr UINT LVNI_SELECTED = 0x2;

// Notifications to the parent (WM_NOTIFY): a row activated (double-click
// or Return), a key pressed in the list, a drag of rows begun with the
// left button (sent while the toolkit handles the pointer's move, so the
// parent may start a drag there).
constexpr UINT LVN_ITEMACTIVATE = static_cast<UINT>(-114);
constexpr UINT LVN_KEYDOWN = static_cast<UINT>(-155);
constexpr UINT LVN_BEGINDRAG = static_cast<UINT>(-109);
// A right click in the list (an NMHDR).
constexpr UINT NM_RCLICK = static_cast<UINT>(-5);
// With LVS_EX_INFOTIP, the pointer rests on a cell: pszText holds the
// cell's whole text when the list shows it shortened, else it is empty;
// the parent may write a tip of its own (at most cchTextMax bytes with the
// zero). An empty text shows no tip.
constexpr UINT LVN_GETINFOTIPA = static_cast<UINT>(-157);
struct NMLVGETINFOTIPA {
    NMHDR hdr;
    DWORD dwFlags;
    char* pszText;
    int cchTextMax;
    int iItem;
    int iSubItem;
    LPARAM lParam;
};

struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};

// flags of LVN_KEYDOWN: Ctrl was held with the key (the system leaves the
// flags 0; the program's list views tell it, as the key state of the
// moment may already differ).
constexpr UINT LVKF_CONTROL = 0x0008;

struct NMLVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
};

constexpr int LVSIL_SMALL = 1;
constexpr UINT LVIF_IMAGE = 0x2;
constexpr UINT LVCF_FMT = 0x1;
constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;
// This window layer's own column format: the column's texts are paths,
// shown shortened to the column's width by an ellipsis in their middle
// ("/home/.../Música/disco.wav"); the list gives back the whole text.
constexpr int LVCFMT_PATH_ELLIPSIS = 0x10000000;
constexpr DWORD LVS_SHAREIMAGELISTS = 0x0040;
constexpr DWORD LVS_AUTOARRANGE = 0x0100;
