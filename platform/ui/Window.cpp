/*
 * Keeps the program's windows as records in one table keyed by handle and carries messages to
 * their procedures. A send from another thread is moved to the UI thread; there the record's
 * procedure runs, and what it passes to DefWindowProc goes first to the on-screen peer, then to
 * the built-in answers. Creation enters the record in the table before the hook, the peer and the
 * first messages, so the handle works in all of them; destruction sends its messages first and
 * removes the record afterwards. A handler may destroy its own window, so a record is looked up
 * again after a send before it is used further.
 */
#include "platform/ui/Window.h"

#include "platform/ui/ControlColors.h"
#include "platform/ui/TitleBar.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/ui/WindowTable.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

namespace ui {

// Built on first use, so code that runs during static initialisation can already reach the table.
WindowTable& Windows()
{
    static WindowTable t;
    return t;
}

// The lock covers only the lookup. The pointer stays good afterwards because the table owns each
// record through a unique_ptr, until destroyTree takes it out. The mutex is recursive so that
// callers already holding it can call this.
WindowRecord* FindWindowRecord(HWND hwnd)
{
    WindowTable& t = Windows();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    auto it = t.windows.find(hwnd);
    return it == t.windows.end() ? nullptr : it->second.get();
}

} // namespace ui

using namespace ui;

namespace {

// Per thread, so a window created on one thread cannot use up a hook set on another.
thread_local CreationHook t_creationHook = nullptr;
thread_local void* t_creationContext = nullptr;

bool isNativeControl(const std::string& cls)
{
    static const char* const names[] = {"Button", "Static", "Edit", "ComboBox", "ListBox",
                                        "SysListView32", "SysTabControl32", "msctls_progress32",
                                        "msctls_trackbar32", "SysHeader32", "ScrollBar"};
    for (const char* n : names)
        if (::strcasecmp(cls.c_str(), n) == 0)
            return true;
    return false;
}

// A child's rectangle is in its parent's client coordinates, a top-level
// window's (owned or not) in screen coordinates: the sum ends there.
POINT clientOrigin(HWND hwnd)
{
    POINT p{0, 0};
    // A child at (10,20) in a child at (5,5) of a top-level window at (100,200) gives (115,225).
    // An unknown handle gives (0,0).
    for (WindowRecord* r = FindWindowRecord(hwnd); r; r = (r->style & WS_CHILD) ? FindWindowRecord(r->parent) : nullptr) {
        p.x += r->rect.left;
        p.y += r->rect.top;
    }
    return p;
}

// A built-in control is printed by its peer. Other windows draw themselves through their own
// WM_PAINT, with the print context put in place of the paint context.
LRESULT defaultPrint(HWND hwnd, WPARAM wParam, LPARAM flags)
{
    HDC hdc = reinterpret_cast<HDC>(wParam);
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r || !hdc)
        return 0;
    if (r->peer && isNativeControl(r->className)) {
        r->peer->Print(hdc, flags);
        return 0;
    }
    if (flags & PRF_ERASEBKGND)
        SendMessage(hwnd, WM_ERASEBKGND, wParam, 0);
    if (flags & PRF_CLIENT) {
        // Kept because a print can arrive while the window is already painting; the outer paint
        // needs its context back.
        HDC saved = r->paintDc;
        bool savedErase = r->paintErase;
        // No erase here: the background was drawn above if the flags asked for it.
        SetPaintDC(hwnd, hdc, false);
        SendMessage(hwnd, WM_PAINT, 0, 0);
        if ((r = FindWindowRecord(hwnd)))
            SetPaintDC(hwnd, saved, savedErase);
    }
    return 0;
}

// A dialog asks itself for its background brush (WM_CTLCOLORDLG); without
// one it keeps the toolkit's.
LRESULT eraseDialog(HWND hwnd, HDC hdc)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r || !hdc || r->className != "#32770")
        return 0;
    // DefWindowProc answers this message with 0, so a dialog that names no brush returns 0 here,
    // and BeginPaint then reports the background as not erased.
    auto brush = reinterpret_cast<HBRUSH>(
        SendMessage(hwnd, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd)));
    RECT client;
    if (!brush || !GetClientRect(hwnd, &client))
        return 0;
    return FillRect(hdc, client, brush) ? 1 : 0;
}

// A parent gets WM_DESTROY before its children go and WM_NCDESTROY after they are gone.
void destroyTree(HWND hwnd)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r || r->destroying)
        return;
    // Stops a second pass when a handler calls DestroyWindow on the window being destroyed.
    r->destroying = true;
    r->timers.clear();
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    if ((r = FindWindowRecord(hwnd))) {
        // A copy, because each child removes itself from the parent's list as it goes.
        std::vector<HWND> children = r->children;
        for (HWND child : children)
            destroyTree(child);
    }
    // The record must still be in the table here, or SendMessage would find no procedure to call.
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    // Declared outside the locked block so that the peer and the record are destroyed after the
    // lock is released.
    std::unique_ptr<WindowRecord> gone;
    {
        WindowTable& t = Windows();
        std::lock_guard<std::recursive_mutex> lock(t.mutex);
        auto it = t.windows.find(hwnd);
        if (it == t.windows.end())
            return;
        gone = std::move(it->second);
        t.windows.erase(it);
        if (WindowRecord* parent = FindWindowRecord(gone->parent)) {
            auto& c = parent->children;
            c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
        }
    }
    // The handle is out of the table by now, so a lookup made while the peer is torn down finds no
    // window.
    gone->peer.reset();
}

// A new peer of the window's kind, at its place, with its font and
// visibility.
void renewPeer(WindowRecord* r)
{
    // The factory gets only the handle, so callers store the new style or flag in the record
    // before they call this.
    WindowTable& t = Windows();
    if (!r->peer || !t.peerFactory)
        return;
    r->peer.reset();
    r->peer = t.peerFactory(r->hwnd);
    if (r->font)
        r->peer->SetFont(r->font);
    if (r->style & WS_VISIBLE)
        r->peer->Show(true);
}

// A button that becomes owner-drawn (or stops being so).
void renewPeerOnOwnerDraw(WindowRecord* r, DWORD oldStyle)
{
    // The button type is a number held in the masked bits, not a flag of its own, so the whole
    // field is compared.
    auto ownerDrawn = [](DWORD style) { return (style & BS_TYPEMASK) == BS_OWNERDRAW; };
    if (::strcasecmp(r->className.c_str(), "Button") == 0 && ownerDrawn(oldStyle) != ownerDrawn(r->style))
        renewPeer(r);
}

// A top-level window given or losing its caption.
void decorateOnCaptionChange(WindowRecord* r, DWORD oldStyle)
{
    // WS_CAPTION is made of two bits, and a window with only a border has one of them; both must
    // be set to count as a caption.
    bool caption = (r->style & WS_CAPTION) == WS_CAPTION;
    if (!(r->style & WS_CHILD) && caption != ((oldStyle & WS_CAPTION) == WS_CAPTION))
        if (WindowPeer* peer = GetWindowPeer(r->hwnd))
            peer->SetDecorated(caption);
}

} // namespace

// There is no way back, and a second call leaves the peer as it is.
void SetWindowPaintsItself(HWND hwnd)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r || r->paintsItself)
        return;
    r->paintsItself = true;
    renewPeer(r);
}

bool WindowPaintsItself(HWND hwnd)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    return r && r->paintsItself;
}

// Windows created before the factory is set stay without a peer: only CreateWindowEx makes a first
// one, and renewPeer only replaces one.
void SetWindowPeerFactory(WindowPeerFactory factory)
{
    Windows().peerFactory = factory;
}

// The pointer lasts only until the peer is renewed or the window destroyed, so fetch it again
// instead of storing it.
WindowPeer* GetWindowPeer(HWND hwnd)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    return r ? r->peer.get() : nullptr;
}

// Registering a name again affects later windows only; existing ones keep the procedure copied
// into their record.
void RegisterWindowClass(const char* className, WNDPROC proc)
{
    WindowTable& t = Windows();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    t.classes[className] = proc;
}

void SetCreationHook(CreationHook hook, void* context)
{
    t_creationHook = hook;
    t_creationContext = context;
}

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, UINT id, void* param)
{
    WindowTable& t = Windows();
    auto rec = std::make_unique<WindowRecord>();
    rec->className = className ? className : "";
    rec->text = windowName ? windowName : "";
    rec->style = style;
    rec->exStyle = exStyle;
    rec->id = id;
    // A message-only window has no parent in its record and gets no peer below.
    rec->messageOnly = parent == HWND_MESSAGE;
    rec->parent = rec->messageOnly ? nullptr : parent;
    // Negative sizes become empty: x 10 with width -5 gives left 10 and right 10.
    rec->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    HWND hwnd;
    {
        // The parent check, the new handle and both insertions share one lock, so the parent
        // cannot leave the table in between.
        std::lock_guard<std::recursive_mutex> lock(t.mutex);
        if (rec->parent && !FindWindowRecord(rec->parent))
            return nullptr;
        auto cls = t.classes.find(rec->className);
        rec->proc = cls == t.classes.end() ? &DefWindowProc : cls->second;
        hwnd = reinterpret_cast<HWND>(t.nextHandle);
        // The counter only moves forward here, so the handle of a destroyed window is not given to
        // the next one.
        t.nextHandle += 4;
        rec->hwnd = hwnd;
        if (WindowRecord* p = FindWindowRecord(rec->parent))
            p->children.push_back(hwnd);
        t.windows.emplace(hwnd, std::move(rec));
    }
    if (CreationHook hook = t_creationHook) {
        // Cleared before the call, so a window created inside the hook does not trigger it again.
        t_creationHook = nullptr;
        hook(hwnd, t_creationContext);
    }
    WindowRecord* r = FindWindowRecord(hwnd);
    // The peer exists before WM_NCCREATE, so control messages sent from the creation handlers
    // already reach it.
    if (t.peerFactory && !r->messageOnly)
        r->peer = t.peerFactory(hwnd);
    // The members run in the reverse order of this function's parameters: height comes before
    // width, y before x.
    CREATESTRUCT cs{param, parent, id, height, width, y, x, style, windowName, className, exStyle};
    LPARAM csParam = reinterpret_cast<LPARAM>(&cs);
    // A zero from WM_NCCREATE or -1 from WM_CREATE cancels the window. WM_CREATE is not sent once
    // WM_NCCREATE has refused, but the procedure still gets the destroy messages.
    if (!SendMessage(hwnd, WM_NCCREATE, 0, csParam) || SendMessage(hwnd, WM_CREATE, 0, csParam) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // A handler can report success and yet have destroyed the window.
    if (!IsWindow(hwnd))
        return nullptr;
    // Sent before the first show, so the procedure can place its children unseen. A size of 300 by
    // 200 travels as 0x00C8012C, width in the low word.
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
    // Visibility is read from the record, not the argument, because the handlers may have changed
    // the style.
    if ((r = FindWindowRecord(hwnd)) && (r->style & WS_VISIBLE) && r->peer)
        r->peer->Show(true);
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd)
{
    if (!FindWindowRecord(hwnd))
        return FALSE;
    destroyTree(hwnd);
    return TRUE;
}

// Still TRUE inside WM_DESTROY and WM_NCDESTROY, since the record leaves the table after both.
BOOL IsWindow(HWND hwnd)
{
    return hwnd && FindWindowRecord(hwnd) ? TRUE : FALSE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, const std::atomic<bool>* abandon)
{
    if (!ui::IsUiThread()) {
        LRESULT result = 0;
        // Capturing by reference works because the send waits for the UI thread. A send dropped
        // through the abandon flag leaves the result at 0.
        ui::Send([&] { result = SendMessage(hwnd, message, wParam, lParam); }, abandon);
        return result;
    }
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r || !r->proc)
        return 0;
    // The procedure is read from the record for each message, so a replacement set through
    // GWLP_WNDPROC takes effect with the next one.
    return r->proc(hwnd, message, wParam, lParam);
}

// TRUE means queued, not handled. Only the values are copied, so anything lParam points to must
// live until the message runs.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow(hwnd))
        return FALSE;
    ui::Post([hwnd, message, wParam, lParam] {
        // The window may be destroyed while the message waits; it is then dropped.
        if (IsWindow(hwnd))
            SendMessage(hwnd, message, wParam, lParam);
    });
    return TRUE;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r)
        return 0;
    // What the peer handles ends here, so the cases below see only what it left, including text
    // and font changes.
    if (r->peer) {
        bool handled = false;
        LRESULT result = r->peer->ControlMessage(message, wParam, lParam, handled);
        if (handled)
            return result;
    }
    switch (message) {
    case WM_NCCREATE:
        // Anything but zero lets creation go on; zero would make CreateWindowEx destroy the
        // window.
        return TRUE;
    case WM_SETTEXT:
        r->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        if (r->peer)
            r->peer->SetText(r->text);
        return TRUE;
    case WM_GETTEXT: {
        std::string text = GetWindowTextString(hwnd);
        char* out = reinterpret_cast<char*>(lParam);
        if (!out || wParam == 0)
            return 0;
        // Room is kept for the closing zero: "Hello" with wParam 4 copies "Hel" and returns 3. The
        // test for 0 above is needed because wParam - 1 would wrap to a huge count.
        std::size_t n = std::min<std::size_t>(text.size(), wParam - 1);
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(GetWindowTextString(hwnd).size());
    case WM_SETFONT:
        r->font = reinterpret_cast<HFONT>(wParam);
        if (r->peer)
            r->peer->SetFont(r->font);
        // The low word of lParam says whether to redraw at once.
        if (LOWORD(static_cast<DWORD>(lParam)))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(r->font);
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command itself, so they are masked off: 0xF063 is
        // read as 0xF060.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            // Sent as WM_CLOSE and not destroyed directly, so the window's procedure can ask the
            // user or refuse.
            return IsSystemMenuCloseEnabled(hwnd) ? SendMessage(hwnd, WM_CLOSE, 0, 0) : 0;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_SHOWMINIMIZED);
            return 0;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_SHOWMAXIMIZED);
            return 0;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            return 0;
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Called for its side effect: a pending erase is carried out even when the window paints
        // nothing.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DRAWITEM: {
        // Owner-drawn controls draw themselves (reflected).
        auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // The parent receives the message and sends it on to the control, shifted by OCM__BASE so
        // the control can tell it from one of its own items. The last test keeps a window from
        // sending to itself.
        if (item && item->hwndItem && item->hwndItem != hwnd)
            return SendMessage(item->hwndItem, OCM__BASE + WM_DRAWITEM, wParam, lParam);
        return 0;
    }
    case WM_PRINT:
    case WM_PRINTCLIENT:
        // WM_PRINTCLIENT draws the client area whatever its flags say.
        return defaultPrint(hwnd, wParam, message == WM_PRINT ? lParam : (lParam | PRF_CLIENT));
    case WM_ERASEBKGND:
        return eraseDialog(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return 0;
    }
    return 0;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r)
        return 0;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(r->proc);
    case GWLP_ID:
        return r->id;
    case GWL_STYLE:
        return static_cast<LONG_PTR>(r->style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(r->exStyle);
    case GWLP_USERDATA:
        return r->userData;
    }
    return 0;
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r)
        return 0;
    // Read before the change: it is the return value, and the style helpers compare against it.
    LONG_PTR old = GetWindowLongPtr(hwnd, index);
    switch (index) {
    case GWLP_WNDPROC:
        r->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_ID:
        r->id = static_cast<UINT>(value);
        break;
    case GWL_STYLE:
        // Stored first, since both helpers read the new style from the record. Bits other than the
        // button type and the caption are only stored; setting WS_VISIBLE here shows nothing.
        r->style = static_cast<DWORD>(value);
        renewPeerOnOwnerDraw(r, static_cast<DWORD>(old));
        decorateOnCaptionChange(r, static_cast<DWORD>(old));
        break;
    case GWL_EXSTYLE:
        r->exStyle = static_cast<DWORD>(value);
        break;
    case GWLP_USERDATA:
        r->userData = value;
        break;
    default:
        return 0;
    }
    return old;
}

HWND GetParent(HWND hwnd)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    return r ? r->parent : nullptr;
}

HWND SetParent(HWND hwnd, HWND newParent)
{
    WindowTable& t = Windows();
    HWND previous = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(t.mutex);
        WindowRecord* r = FindWindowRecord(hwnd);
        // Every check comes before the first change, so a refused move leaves the tree as it was.
        if (!r || (newParent && !FindWindowRecord(newParent)) || newParent == hwnd)
            return nullptr;
        // Climbs from the new parent to the root. A loop of parents would keep clientOrigin
        // climbing without end.
        for (HWND up = newParent; up; up = FindWindowRecord(up)->parent)
            if (up == hwnd)
                return nullptr; // not under itself
        previous = r->parent;
        if (WindowRecord* old = FindWindowRecord(previous))
            old->children.erase(std::remove(old->children.begin(), old->children.end(), hwnd), old->children.end());
        r->parent = newParent;
        // A moved window becomes the first child, while CreateWindowEx adds new ones at the end.
        if (WindowRecord* p = FindWindowRecord(newParent))
            p->children.insert(p->children.begin(), hwnd);
    }
    WindowRecord* r = FindWindowRecord(hwnd);
    if (r->peer) {
        r->peer->Reparent(newParent);
        // The rectangle keeps its numbers but now counts from the new parent, so the peer has to
        // be placed again.
        r->peer->SetBounds(r->rect);
    }
    return previous;
}

HWND GetWindow(HWND hwnd, UINT relation)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r)
        return nullptr;
    if (relation == GW_CHILD)
        return r->children.empty() ? nullptr : r->children.front();
    // Siblings are found through the parent's list, so a window without a parent gets null for
    // each of these relations.
    WindowRecord* p = FindWindowRecord(r->parent);
    if (!p)
        return nullptr;
    const auto& c = p->children;
    auto it = std::find(c.begin(), c.end(), hwnd);
    switch (relation) {
    case GW_HWNDFIRST:
        return c.front();
    case GW_HWNDLAST:
        return c.back();
    case GW_HWNDNEXT:
        return it + 1 < c.end() ? *(it + 1) : nullptr;
    case GW_HWNDPREV:
        return it > c.begin() ? *(it - 1) : nullptr;
    }
    return nullptr;
}

// Looks at direct children only; with duplicate ids the first in child order wins. Ids are
// compared as int, so -1 finds a child stored as 0xFFFFFFFF.
HWND GetDlgItem(HWND parent, int id)
{
    WindowRecord* p = FindWindowRecord(parent);
    if (!p)
        return nullptr;
    for (HWND child : p->children)
        if (WindowRecord* c = FindWindowRecord(child); c && static_cast<int>(c->id) == id)
            return child;
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    return r ? static_cast<int>(r->id) : 0;
}

int GetClassName(HWND hwnd, char* buffer, int size)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r || !buffer || size <= 0)
        return 0;
    // Cut to fit with its closing zero: "Button" in a buffer of 5 becomes "Butt" and returns 4.
    int n = std::min<int>(static_cast<int>(r->className.size()), size - 1);
    std::memcpy(buffer, r->className.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

std::string GetWindowClass(HWND hwnd)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    return r ? r->className : std::string();
}

std::string GetWindowTextString(HWND hwnd)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r)
        return {};
    std::string text;
    // The peer is asked first because the user may have typed since the record's text was set.
    if (r->peer && r->peer->GetText(text))
        return text;
    return r->text;
}

BOOL SetWindowText(HWND hwnd, const char* text)
{
    return static_cast<BOOL>(SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

int GetWindowText(HWND hwnd, char* buffer, int size)
{
    // A negative size becomes 0, which WM_GETTEXT answers without writing; passed on as it is, it
    // would turn into a huge count.
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(std::max(size, 0)),
                                        reinterpret_cast<LPARAM>(buffer)));
}

BOOL SetDlgItemText(HWND parent, int id, const char* text)
{
    HWND item = GetDlgItem(parent, id);
    return item ? SetWindowText(item, text) : FALSE;
}

// The record has no separate frame size, so the client area is as large as the window.
BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r || !rect)
        return FALSE;
    *rect = RECT{0, 0, RectWidth(r->rect), RectHeight(r->rect)};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r || !rect)
        return FALSE;
    POINT o = clientOrigin(hwnd);
    *rect = RECT{o.x, o.y, o.x + RectWidth(r->rect), o.y + RectHeight(r->rect)};
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point)
{
    if (!FindWindowRecord(hwnd) || !point)
        return FALSE;
    POINT o = clientOrigin(hwnd);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point)
{
    if (!FindWindowRecord(hwnd) || !point)
        return FALSE;
    POINT o = clientOrigin(hwnd);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    // From a window at (100,50) to one at (30,20) the shift is (70,30), so (5,5) becomes (75,35).
    // The result packs the shift, x in the low word.
    POINT a = from ? clientOrigin(from) : POINT{0, 0};
    POINT b = to ? clientOrigin(to) : POINT{0, 0};
    LONG dx = a.x - b.x;
    LONG dy = a.y - b.y;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return static_cast<int>(MAKELPARAM(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

// The context is only borrowed: whoever sets it also takes it back after the paint.
void SetPaintDC(HWND hwnd, HDC hdc, bool erase)
{
    if (WindowRecord* r = FindWindowRecord(hwnd)) {
        r->paintDc = hdc;
        r->paintErase = erase;
    }
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r)
        return nullptr;
    PAINTSTRUCT ps{r->paintDc, FALSE, RECT{0, 0, RectWidth(r->rect), RectHeight(r->rect)}};
    if (r->paintDc && r->paintErase) {
        // Cleared before the send, so a second BeginPaint in the same paint does not erase again.
        r->paintErase = false;
        // A zero answer means nobody erased, and fErase then leaves that to the caller.
        ps.fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps.hdc), 0) ? FALSE : TRUE;
    }
    if (paint)
        *paint = ps;
    return ps.hdc;
}

// Nothing to free: the context belongs to the caller of SetPaintDC.
BOOL EndPaint(HWND, const PAINTSTRUCT*)
{
    return TRUE;
}
