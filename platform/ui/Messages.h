// Window-message vocabulary shared by the program's windows: handles,
// the MSG record and the message numbers (the documented Windows values).
#pragma once

#include "platform/win/WinTypes.h"

// Opaque handle of one of the program's windows.
struct HWND__;
using HWND = HWND__*;

// Both axes are signed, so a point left of or above the origin is negative.
struct POINT {
    LONG x;
    LONG y;
};

// What wParam and lParam carry depends on message (flags, two packed 16-bit values, a pointer), so
// test the number before reading either.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_HELP = 0x0053;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
// The left and right buttons follow the same order, down, up, double click, so a right-button
// number is the left one plus 3: 0x0201 + 3 = 0x0204.
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
// The distance is the signed high word of wParam, 120 for one notch; PaintedPeer packs it with
// MAKEWPARAM(0, delta).
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_DEVICECHANGE = 0x0219;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_DROPFILES = 0x0233;
// Numbers from here up to WM_APP belong to the receiving window class, so different controls reuse
// them: PBM_SETPOS and TBM_GETRANGEMAX are both 0x0402.
constexpr UINT WM_USER = 0x0400;
// Registered message names start at 0xC000, so an offset added to WM_APP has to stay below 0x4000.
constexpr UINT WM_APP = 0x8000;

// On Windows the system uses the low four bits of WM_SYSCOMMAND's wParam, so mask before
// comparing: 0xF012 & 0xFFF0 gives 0xF010, SC_MOVE.
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_RESTORE = 0xF120;

// Virtual-key codes (wParam of WM_KEYDOWN); letters and digits are their
// upper-case ASCII codes.
constexpr WPARAM VK_BACK = 0x08;
constexpr WPARAM VK_TAB = 0x09;
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_SPACE = 0x20;
constexpr WPARAM VK_PRIOR = 0x21;
constexpr WPARAM VK_NEXT = 0x22;
constexpr WPARAM VK_END = 0x23;
constexpr WPARAM VK_HOME = 0x24;
constexpr WPARAM VK_LEFT = 0x25;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_DOWN = 0x28;
constexpr WPARAM VK_DELETE = 0x2E;
// The keypad digits are consecutive: digit n is VK_NUMPAD0 + n, so keypad 5 is 0x65, while the 5
// of the main row is 0x35.
constexpr WPARAM VK_NUMPAD0 = 0x60;
constexpr WPARAM VK_NUMPAD9 = 0x69;
// Function keys are consecutive too: Fn is VK_F1 + n - 1, so F5 is 0x70 + 4 = 0x74.
constexpr WPARAM VK_F1 = 0x70;
constexpr WPARAM VK_F5 = 0x74;
constexpr WPARAM VK_F11 = 0x7A;
// The browser, volume and media keys.
constexpr WPARAM VK_BROWSER_BACK = 0xA6;
constexpr WPARAM VK_BROWSER_FORWARD = 0xA7;
constexpr WPARAM VK_BROWSER_SEARCH = 0xAA;
constexpr WPARAM VK_BROWSER_FAVORITES = 0xAB;
constexpr WPARAM VK_VOLUME_MUTE = 0xAD;
constexpr WPARAM VK_MEDIA_NEXT_TRACK = 0xB0;
constexpr WPARAM VK_MEDIA_PREV_TRACK = 0xB1;
constexpr WPARAM VK_MEDIA_STOP = 0xB2;
constexpr WPARAM VK_MEDIA_PLAY_PAUSE = 0xB3;

// Device-change events (wParam of WM_DEVICECHANGE).
constexpr WPARAM DBT_DEVNODES_CHANGED = 0x0007;
constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;

// A number for a message name, the same for the same name within the process,
// from 0xC000 up (as RegisterWindowMessage hands them out).
UINT RegisterWindowMessage(const char* name);

// ---------------------------------------------------------------------------
// Windows: rectangles, window procedures, styles and further message numbers.

struct HDC__;
using HDC = HDC__*;
// Each kind of handle points to its own incomplete struct, so the compiler rejects an HFONT where
// an HDC is wanted.
struct HFONT__;
using HFONT = HFONT__*;

struct SIZE {
    LONG cx;
    LONG cy;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
// With WM_CTLCOLORSTATIC above, this family fills 0x0132 to 0x0138 without a gap, so one range
// test can catch it whole.
constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
// Windows delivers this only after a tracking request; the painted and owner-drawn peers send it
// from the toolkit's leave event without one.
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_PRINT = 0x0317;
constexpr UINT WM_PRINTCLIENT = 0x0318;
// wParam is the control id and lParam points to a DRAWITEMSTRUCT, which the owner-draw button
// keeps on its stack, so the pointer must not be kept after the handler returns.
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_PARENTNOTIFY = 0x0210;

// WM_SIZE types.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_SIZE = 0xF000;

// WM_PRINT flags.
constexpr LPARAM PRF_CHECKVISIBLE = 0x01;
constexpr LPARAM PRF_NONCLIENT = 0x02;
constexpr LPARAM PRF_CLIENT = 0x04;
constexpr LPARAM PRF_ERASEBKGND = 0x08;
constexpr LPARAM PRF_CHILDREN = 0x10;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// This is WS_BORDER | WS_DLGFRAME, so a window has a caption only if both bits are set: compare
// (style & WS_CAPTION) with WS_CAPTION, not with zero.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
// WS_GROUP and WS_TABSTOP share their bits with WS_MINIMIZEBOX and WS_MAXIMIZEBOX below; whether
// the window is a control or a framed window decides which meaning applies.
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_RTLREADING = 0x00002000;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_LAYOUTRTL = 0x00400000;

// Button, static, edit, list box, combo box and list-view styles.
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_RADIOBUTTON = 0x4;
constexpr DWORD BS_3STATE = 0x5;
constexpr DWORD BS_AUTO3STATE = 0x6;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
constexpr DWORD BS_OWNERDRAW = 0xB;
// The button types are numbers, not bits, so mask and compare: BS_OWNERDRAW | BS_CENTER is 0x30B,
// and & 0xF leaves 0xB. Testing for BS_CHECKBOX as a bit would also match BS_OWNERDRAW.
constexpr DWORD BS_TYPEMASK = 0xF;
constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_RIGHT = 0x2;
constexpr DWORD SS_ICON = 0x3;
constexpr DWORD SS_BLACKRECT = 0x4;
constexpr DWORD SS_ETCHEDHORZ = 0x10;
constexpr DWORD SS_OWNERDRAW = 0xD;
constexpr DWORD SS_BITMAP = 0xE;
// Five bits are needed because SS_ETCHEDHORZ is 0x10; SS_NOTIFY, SS_CENTERIMAGE and SS_SUNKEN lie
// above the mask and combine with a type.
constexpr DWORD SS_TYPEMASK = 0x1F;
constexpr DWORD SS_NOTIFY = 0x100;
constexpr DWORD SS_SUNKEN = 0x1000;
constexpr DWORD ES_LEFT = 0x0;
constexpr DWORD ES_MULTILINE = 0x4;
constexpr DWORD ES_PASSWORD = 0x20;
constexpr DWORD ES_AUTOHSCROLL = 0x80;
constexpr DWORD ES_READONLY = 0x800;
constexpr DWORD ES_NUMBER = 0x2000;
constexpr DWORD LBS_OWNERDRAWFIXED = 0x10;
constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x20;
constexpr DWORD CBS_DROPDOWN = 0x2;
// It contains the CBS_DROPDOWN bit (3 = 2 | 1), so a bit test for CBS_DROPDOWN is true for both
// kinds; compare the low two bits instead.
constexpr DWORD CBS_DROPDOWNLIST = 0x3;
constexpr DWORD CBS_OWNERDRAWFIXED = 0x10;
constexpr DWORD CBS_OWNERDRAWVARIABLE = 0x20;
constexpr DWORD LVS_ICON = 0x0;
constexpr DWORD LVS_REPORT = 0x1;
constexpr DWORD LVS_SMALLICON = 0x2;
constexpr DWORD LVS_LIST = 0x3;
constexpr DWORD LVS_TYPEMASK = 0x3;
constexpr DWORD TCS_TABS = 0x0;
constexpr DWORD PBS_SMOOTH = 0x1;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_CONTROL = 0x400;

// Notification codes of WM_COMMAND.
constexpr WORD BN_CLICKED = 0;
// Codes are unique only within one kind of control: this equals BN_CLICKED, and CBN_SELCHANGE
// equals LBN_SELCHANGE, so a WM_COMMAND handler must also look at the control id.
constexpr WORD STN_CLICKED = 0;
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD LBN_SELCHANGE = 1;

// Button and combo/list messages the controls answer.
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_GETSTATE = 0x00F2;
constexpr UINT BM_SETSTYLE = 0x00F4;
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
constexpr UINT BST_INDETERMINATE = 2;
constexpr UINT EM_SETREADONLY = 0x00CF;
// wParam: the most characters the edit takes (0: no limit).
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETCOUNT = 0x018B;
// Progress bar and trackbar numbers overlap: 0x0406 is also TBM_SETRANGE and 0x0408 is both
// PBM_GETPOS and TBM_SETRANGEMAX. Decide by the type of the receiving control first.
constexpr UINT PBM_SETRANGE32 = 0x0406;
constexpr UINT PBM_SETPOS = 0x0402;
constexpr UINT PBM_GETPOS = 0x0408;
constexpr UINT TBM_GETPOS = 0x0400;
constexpr UINT TBM_GETRANGEMIN = 0x0401;
constexpr UINT TBM_GETRANGEMAX = 0x0402;
constexpr UINT TBM_SETPOS = 0x0405;
constexpr UINT TBM_SETRANGE = 0x0406;
constexpr UINT TBM_SETRANGEMIN = 0x0407;
constexpr UINT TBM_SETRANGEMAX = 0x0408;
constexpr UINT TBM_SETPAGESIZE = 0x0415;
constexpr UINT TBM_GETPAGESIZE = 0x0416;
constexpr UINT TBM_SETLINESIZE = 0x0417;
constexpr UINT TBM_GETLINESIZE = 0x0418;
constexpr UINT TBM_GETTHUMBRECT = 0x0419;
constexpr UINT TBM_GETCHANNELRECT = 0x041A;
// List-view messages are offsets from this base: LVM_SETCOLUMNWIDTH is 0x1000 + 30 = 0x101E.
constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_GETHEADER = LVM_FIRST + 31;
constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
constexpr UINT LVM_INSERTCOLUMNA = LVM_FIRST + 27;
constexpr UINT LVM_INSERTITEMA = LVM_FIRST + 7;
constexpr UINT LVM_SETITEMTEXTA = LVM_FIRST + 46;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT HDM_GETITEMCOUNT = 0x1200;
constexpr UINT TCM_INSERTITEMA = 0x1307;
constexpr UINT TCM_GETCURSEL = 0x130B;
constexpr UINT TCM_GETITEMCOUNT = 0x1304;
constexpr UINT TCM_SETCURSEL = 0x130C;
// Notification codes are negative numbers kept unsigned: -551 becomes 0xFFFFFDD9, so compare it
// with a UINT and not with a signed code widened to 64 bits.
constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

// SetWindowPos flags.
constexpr UINT SWP_NOSIZE = 0x0001;
// The SWP_NO... flags switch parts of the call off, so leaving one out applies the matching
// arguments: without SWP_NOMOVE a call meant only to resize also moves the window to its x and y.
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

// GetWindowLongPtr indices.
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_ID = -12;
// The predefined indices are negative because on Windows zero and up are byte offsets into a
// window's extra memory.
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;
constexpr int GWL_WNDPROC = GWLP_WNDPROC;

// GetWindow relations.
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;

// Parent of message-only windows.
inline HWND const HWND_MESSAGE = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-3));
// A marker for the insert-after argument of SetWindowPos, not a window, so it must not be
// dereferenced. The cast from an integer cannot be a constant expression, hence inline const where
// the other values are constexpr.
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

// Command ids of the standard buttons.
constexpr int IDOK = 1;
// MessageBox uses 0 in its layouts for a button that is not there, so these ids have to stay
// nonzero.
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDCLOSE = 8;
constexpr int IDHELP = 9;

// Each half is widened to DWORD before the shift, so a high word of 0x8000 or more does not run
// into a sign bit. A coordinate of -5 is stored as 0xFFFB; the reader must take each half back
// through a signed 16-bit type.
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return static_cast<LPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16)); }
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return static_cast<WPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16)); }

// List-view column and item records (LVM_INSERTCOLUMNA, LVM_INSERTITEMA,
// LVM_SETITEMTEXTA).
struct LVCOLUMNA {
    // Says which other fields count (LVCF_WIDTH, LVCF_TEXT); a field whose bit is missing is to be
    // ignored, whatever it holds.
    UINT mask;
    int fmt;
    int cx;
    const char* pszText;
    int cchTextMax;
    int iSubItem;
};

struct LVITEMA {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    // Selects the bits of state that are meant, so the others can be left unchanged.
    UINT stateMask;
    const char* pszText;
    int cchTextMax;
    // The default covers initializer lists that stop before this field. The other fields have
    // none, so a record declared without braces holds indeterminate values in them.
    int iImage = 0;
};

constexpr UINT LVCF_WIDTH = 0x2;
constexpr UINT LVCF_TEXT = 0x4;
// Column and item masks are separate sets: text is 0x4 in an LVCOLUMNA but 0x1 here, so the two
// must not be swapped.
constexpr UINT LVIF_TEXT = 0x1;

struct TCITEMA {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    const char* pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};

constexpr UINT TCIF_TEXT = 0x1;

// Owner-draw record of WM_DRAWITEM.
struct DRAWITEMSTRUCT {
    // The owner-draw button fills this record by position, so changing the order of the fields
    // changes what its initializer means.
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    // Belongs to the paint in progress and is valid only while WM_DRAWITEM is being handled.
    HDC hDC;
    RECT rcItem;
    UINT_PTR itemData;
};

// ---------------------------------------------------------------------------
// Owner-drawn controls, hover tracking, notifications and message boxes.

constexpr UINT WM_MOUSEHOVER = 0x02A1;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;

// WM_DRAWITEM: control types, actions and item states.
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODT_STATIC = 5;
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODA_SELECT = 0x0002;
constexpr UINT ODA_FOCUS = 0x0004;
// States are bits and combine: a pressed button with the focus is 0x0001 | 0x0010 = 0x0011.
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_FOCUS = 0x0010;

// Alignment of a button's caption (BS_CENTER = both).
constexpr DWORD BS_LEFT = 0x100;
constexpr DWORD BS_RIGHT = 0x200;
constexpr DWORD BS_CENTER = 0x300;
constexpr DWORD SS_LEFTNOWORDWRAP = 0xC;
constexpr DWORD SS_CENTERIMAGE = 0x200;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;

// Common notification codes of WM_NOTIFY.
constexpr UINT NM_CLICK = static_cast<UINT>(-2);

// Message-box types and the further results.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
// Button layout, icon and default button each take four bits: MB_YESNO | MB_ICONQUESTION is 0x24,
// from which this mask takes 0x4 and MB_ICONMASK 0x20.
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFMASK = 0xF00;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;
