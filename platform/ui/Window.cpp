#include "platform/ui/Window.h"

#include "platform/ui/Brush.h"
#include "platform/ui/ControlColors.h"
#include "platform/ui/TitleBar.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/win/Sync.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <strings.h>
#include <vector>

namespace {

struct Timer {
    UINT_PTR id;
    UINT elapse;
    DWORD due;
    TIMERPROC proc;
};

struct Record {
    HWND hwnd = nullptr;
    std::string className;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT id = 0;
    HWND parent = nullptr;
    bool messageOnly = false;
    std::vector<HWND> children; // z-order, topmost first
    RECT rect{};                // parent client coordinates; screen for top-level
    WNDPROC proc = nullptr;
    LONG_PTR userData = 0;
    HFONT font = nullptr;
    std::unique_ptr<WindowPeer> peer;
    std::vector<Timer> timers;
    HDC paintDc = nullptr;
    bool paintErase = false;
    bool destroying = false;
    bool paintsItself = false;
};

struct Table {
    std::recursive_mutex mutex;
    std::map<HWND, std::unique_ptr<Record>> windows;
    std::map<std::string, WNDPROC, bool (*)(const std::string&, const std::string&)> classes{
        [](const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) < 0; }};
    UINT_PTR nextHandle = 0x10000;
    WindowPeerFactory peerFactory = nullptr;
    TimerScheduleHandler timerSchedule = nullptr;
};

Table& table()
{
    static Table t;
    return t;
}

thread_local CreationHook t_creationHook = nullptr;
thread_local void* t_creationContext = nullptr;

Record* find(HWND hwnd)
{
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    auto it = t.windows.find(hwnd);
    return it == t.windows.end() ? nullptr : it->second.get();
}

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

// A child's rectangle is in its parent's client coordinates; a top-level
// window's (a popup with an owner too) is in screen coordinates.
POINT clientOrigin(HWND hwnd)
{
    POINT p{0, 0};
    for (Record* r = find(hwnd); r; r = find(r->parent)) {
        p.x += r->rect.left;
        p.y += r->rect.top;
        if (!(r->style & WS_CHILD))
            break;
    }
    return p;
}

void scheduleTimers()
{
    Table& t = table();
    if (t.timerSchedule) {
        long next = NextTimerDue(GetTickCount());
        if (next >= 0)
            t.timerSchedule(static_cast<DWORD>(next));
    }
}

LRESULT defaultPrint(HWND hwnd, WPARAM wParam, LPARAM flags)
{
    HDC hdc = reinterpret_cast<HDC>(wParam);
    Record* r = find(hwnd);
    if (!r || !hdc)
        return 0;
    if (r->peer && isNativeControl(r->className)) {
        r->peer->Print(hdc, flags);
        return 0;
    }
    if (flags & PRF_ERASEBKGND)
        SendMessage(hwnd, WM_ERASEBKGND, wParam, 0);
    if (flags & PRF_CLIENT) {
        HDC saved = r->paintDc;
        bool savedErase = r->paintErase;
        SetPaintDC(hwnd, hdc, false);
        SendMessage(hwnd, WM_PAINT, 0, 0);
        if ((r = find(hwnd)))
            SetPaintDC(hwnd, saved, savedErase);
    }
    return 0;
}

// A dialog asks itself for its background brush (WM_CTLCOLORDLG); without
// one it keeps the toolkit's.
LRESULT eraseDialog(HWND hwnd, HDC hdc)
{
    Record* r = find(hwnd);
    if (!r || !hdc || r->className != "#32770")
        return 0;
    auto brush = reinterpret_cast<HBRUSH>(
        SendMessage(hwnd, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd)));
    RECT client;
    if (!brush || !GetClientRect(hwnd, &client))
        return 0;
    return FillRect(hdc, client, brush) ? 1 : 0;
}

void destroyTree(HWND hwnd)
{
    Record* r = find(hwnd);
    if (!r || r->destroying)
        return;
    r->destroying = true;
    r->timers.clear();
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    if ((r = find(hwnd))) {
        std::vector<HWND> children = r->children;
        for (HWND child : children)
            destroyTree(child);
    }
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    std::unique_ptr<Record> gone;
    {
        Table& t = table();
        std::lock_guard<std::recursive_mutex> lock(t.mutex);
        auto it = t.windows.find(hwnd);
        if (it == t.windows.end())
            return;
        gone = std::move(it->second);
        t.windows.erase(it);
        if (Record* parent = find(gone->parent)) {
            auto& c = parent->children;
            c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
        }
    }
    gone->peer.reset();
}

// A new peer of the window's kind, at its place, with its font and
// visibility.
void renewPeer(Record* r)
{
    Table& t = table();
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
void renewPeerOnOwnerDraw(Record* r, DWORD oldStyle)
{
    auto ownerDrawn = [](DWORD style) { return (style & BS_TYPEMASK) == BS_OWNERDRAW; };
    if (::strcasecmp(r->className.c_str(), "Button") == 0 && ownerDrawn(oldStyle) != ownerDrawn(r->style))
        renewPeer(r);
}

// A top-level window given or losing its caption.
void decorateOnCaptionChange(Record* r, DWORD oldStyle)
{
    bool caption = (r->style & WS_CAPTION) == WS_CAPTION;
    if (!(r->style & WS_CHILD) && caption != ((oldStyle & WS_CAPTION) == WS_CAPTION))
        if (WindowPeer* peer = GetWindowPeer(r->hwnd))
            peer->SetDecorated(caption);
}

} // namespace

void SetWindowPaintsItself(HWND hwnd)
{
    Record* r = find(hwnd);
    if (!r || r->paintsItself)
        return;
    r->paintsItself = true;
    renewPeer(r);
}

bool WindowPaintsItself(HWND hwnd)
{
    Record* r = find(hwnd);
    return r && r->paintsItself;
}

void SetWindowPeerFactory(WindowPeerFactory factory)
{
    table().peerFactory = factory;
}

WindowPeer* GetWindowPeer(HWND hwnd)
{
    Record* r = find(hwnd);
    return r ? r->peer.get() : nullptr;
}

void RegisterWindowClass(const char* className, WNDPROC proc)
{
    Table& t = table();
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
    Table& t = table();
    auto rec = std::make_unique<Record>();
    rec->className = className ? className : "";
    rec->text = windowName ? windowName : "";
    rec->style = style;
    rec->exStyle = exStyle;
    rec->id = id;
    rec->messageOnly = parent == HWND_MESSAGE;
    rec->parent = rec->messageOnly ? nullptr : parent;
    rec->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    HWND hwnd;
    {
        std::lock_guard<std::recursive_mutex> lock(t.mutex);
        if (rec->parent && !find(rec->parent))
            return nullptr;
        auto cls = t.classes.find(rec->className);
        rec->proc = cls == t.classes.end() ? &DefWindowProc : cls->second;
        hwnd = reinterpret_cast<HWND>(t.nextHandle);
        t.nextHandle += 4;
        rec->hwnd = hwnd;
        if (Record* p = find(rec->parent))
            p->children.push_back(hwnd);
        t.windows.emplace(hwnd, std::move(rec));
    }
    if (CreationHook hook = t_creationHook) {
        t_creationHook = nullptr;
        hook(hwnd, t_creationContext);
    }
    Record* r = find(hwnd);
    if (t.peerFactory && !r->messageOnly)
        r->peer = t.peerFactory(hwnd);
    CREATESTRUCT cs{param, parent, id, height, width, y, x, style, windowName, className, exStyle};
    LPARAM csParam = reinterpret_cast<LPARAM>(&cs);
    if (!SendMessage(hwnd, WM_NCCREATE, 0, csParam) || SendMessage(hwnd, WM_CREATE, 0, csParam) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!IsWindow(hwnd))
        return nullptr;
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
    if ((r = find(hwnd)) && (r->style & WS_VISIBLE) && r->peer)
        r->peer->Show(true);
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd)
{
    if (!find(hwnd))
        return FALSE;
    destroyTree(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    return hwnd && find(hwnd) ? TRUE : FALSE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, const std::atomic<bool>* abandon)
{
    if (!ui::IsUiThread()) {
        LRESULT result = 0;
        ui::Send([&] { result = SendMessage(hwnd, message, wParam, lParam); }, abandon);
        return result;
    }
    Record* r = find(hwnd);
    if (!r || !r->proc)
        return 0;
    return r->proc(hwnd, message, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow(hwnd))
        return FALSE;
    ui::Post([hwnd, message, wParam, lParam] {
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
    Record* r = find(hwnd);
    if (!r)
        return 0;
    if (r->peer) {
        bool handled = false;
        LRESULT result = r->peer->ControlMessage(message, wParam, lParam, handled);
        if (handled)
            return result;
    }
    switch (message) {
    case WM_NCCREATE:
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
        if (LOWORD(static_cast<DWORD>(lParam)))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(r->font);
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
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
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DRAWITEM: {
        // Owner-drawn controls draw themselves (reflected).
        auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item && item->hwndItem && item->hwndItem != hwnd)
            return SendMessage(item->hwndItem, OCM__BASE + WM_DRAWITEM, wParam, lParam);
        return 0;
    }
    case WM_PRINT:
    case WM_PRINTCLIENT:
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
    Record* r = find(hwnd);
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
    Record* r = find(hwnd);
    if (!r)
        return 0;
    LONG_PTR old = GetWindowLongPtr(hwnd, index);
    switch (index) {
    case GWLP_WNDPROC:
        r->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_ID:
        r->id = static_cast<UINT>(value);
        break;
    case GWL_STYLE:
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
    Record* r = find(hwnd);
    return r ? r->parent : nullptr;
}

HWND SetParent(HWND hwnd, HWND newParent)
{
    Table& t = table();
    HWND previous = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(t.mutex);
        Record* r = find(hwnd);
        if (!r || (newParent && !find(newParent)) || newParent == hwnd)
            return nullptr;
        for (HWND up = newParent; up; up = find(up)->parent)
            if (up == hwnd)
                return nullptr; // not under itself
        previous = r->parent;
        if (Record* old = find(previous))
            old->children.erase(std::remove(old->children.begin(), old->children.end(), hwnd), old->children.end());
        r->parent = newParent;
        if (Record* p = find(newParent))
            p->children.insert(p->children.begin(), hwnd);
    }
    Record* r = find(hwnd);
    if (r->peer) {
        r->peer->Reparent(newParent);
        r->peer->SetBounds(r->rect);
    }
    return previous;
}

HWND GetWindow(HWND hwnd, UINT relation)
{
    Record* r = find(hwnd);
    if (!r)
        return nullptr;
    if (relation == GW_CHILD)
        return r->children.empty() ? nullptr : r->children.front();
    Record* p = find(r->parent);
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

HWND GetDlgItem(HWND parent, int id)
{
    Record* p = find(parent);
    if (!p)
        return nullptr;
    for (HWND child : p->children)
        if (Record* c = find(child); c && static_cast<int>(c->id) == id)
            return child;
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    Record* r = find(hwnd);
    return r ? static_cast<int>(r->id) : 0;
}

int GetClassName(HWND hwnd, char* buffer, int size)
{
    Record* r = find(hwnd);
    if (!r || !buffer || size <= 0)
        return 0;
    int n = std::min<int>(static_cast<int>(r->className.size()), size - 1);
    std::memcpy(buffer, r->className.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

std::string GetWindowClass(HWND hwnd)
{
    Record* r = find(hwnd);
    return r ? r->className : std::string();
}

std::string GetWindowTextString(HWND hwnd)
{
    Record* r = find(hwnd);
    if (!r)
        return {};
    std::string text;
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
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(std::max(size, 0)),
                                        reinterpret_cast<LPARAM>(buffer)));
}

BOOL SetDlgItemText(HWND parent, int id, const char* text)
{
    HWND item = GetDlgItem(parent, id);
    return item ? SetWindowText(item, text) : FALSE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    Record* r = find(hwnd);
    if (!r || !rect)
        return FALSE;
    *rect = RECT{0, 0, RectWidth(r->rect), RectHeight(r->rect)};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    Record* r = find(hwnd);
    if (!r || !rect)
        return FALSE;
    POINT o = clientOrigin(hwnd);
    *rect = RECT{o.x, o.y, o.x + RectWidth(r->rect), o.y + RectHeight(r->rect)};
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point)
{
    if (!find(hwnd) || !point)
        return FALSE;
    POINT o = clientOrigin(hwnd);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point)
{
    if (!find(hwnd) || !point)
        return FALSE;
    POINT o = clientOrigin(hwnd);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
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

namespace {

void applyBounds(HWND hwnd, const RECT& next, bool tellPeer)
{
    Record* r = find(hwnd);
    if (!r)
        return;
    RECT old = r->rect;
    r->rect = next;
    if (tellPeer && r->peer)
        r->peer->SetBounds(next);
    if (old.left != next.left || old.top != next.top)
        SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(next.left), static_cast<WORD>(next.top)));
    if (RectWidth(old) != RectWidth(next) || RectHeight(old) != RectHeight(next))
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                    MAKELPARAM(static_cast<WORD>(RectWidth(next)), static_cast<WORD>(RectHeight(next))));
}

} // namespace

void PeerBoundsChanged(HWND hwnd, const RECT& rect)
{
    applyBounds(hwnd, rect, false);
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags)
{
    Record* r = find(hwnd);
    if (!r)
        return FALSE;
    RECT next = r->rect;
    if (!(flags & SWP_NOMOVE)) {
        next.right = x + RectWidth(next);
        next.bottom = y + RectHeight(next);
        next.left = x;
        next.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        if (!(r->style & WS_CHILD)) {
            // Top-level windows keep to their tracking limits.
            MINMAXINFO info{};
            SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
            if (!(r = find(hwnd)))
                return FALSE;
            if (info.ptMaxTrackSize.x > 0)
                cx = std::min<int>(cx, info.ptMaxTrackSize.x);
            if (info.ptMaxTrackSize.y > 0)
                cy = std::min<int>(cy, info.ptMaxTrackSize.y);
            cx = std::max<int>(cx, info.ptMinTrackSize.x);
            cy = std::max<int>(cy, info.ptMinTrackSize.y);
        }
        next.right = next.left + std::max(cx, 0);
        next.bottom = next.top + std::max(cy, 0);
    }
    applyBounds(hwnd, next, true);
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    else if (flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | (repaint ? 0 : SWP_NOREDRAW));
}

namespace {

// SW_SHOWNORMAL, SW_SHOWMINIMIZED or SW_SHOWMAXIMIZED: as the peer has the
// window, else as the last command left it.
int showStateOf(HWND hwnd)
{
    Record* r = find(hwnd);
    if (!r)
        return SW_HIDE;
    int state = r->peer ? r->peer->GetShowState() : -1;
    if (state >= 0)
        return state;
    return (r->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (r->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
}

// The minimised and maximised part of a show command.
void setShowState(HWND hwnd, int command)
{
    Record* r = find(hwnd);
    if (!r)
        return;
    DWORD state = 0;
    switch (command) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        state = WS_MINIMIZE;
        break;
    case SW_SHOWMAXIMIZED:
        state = WS_MAXIMIZE;
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        break;
    default:
        return;
    }
    r->style = (r->style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | state;
    if (r->peer)
        r->peer->SetShowState(command);
}

} // namespace

BOOL ShowWindow(HWND hwnd, int command)
{
    Record* r = find(hwnd);
    if (!r)
        return FALSE;
    BOOL wasVisible = (r->style & WS_VISIBLE) ? TRUE : FALSE;
    bool show = command != SW_HIDE;
    if (show)
        r->style |= WS_VISIBLE;
    else
        r->style &= ~WS_VISIBLE;
    if (wasVisible != static_cast<BOOL>(show)) {
        if (r->peer)
            r->peer->Show(show);
        SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    }
    setShowState(hwnd, command);
    return wasVisible;
}

BOOL IsIconic(HWND hwnd)
{
    return showStateOf(hwnd) == SW_SHOWMINIMIZED ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd)
{
    return showStateOf(hwnd) == SW_SHOWMAXIMIZED ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    Record* r = find(hwnd);
    if (!r)
        return FALSE;
    if (r->peer)
        r->peer->Raise();
    return TRUE;
}

BOOL BeginWindowMoveDrag(HWND hwnd, POINT screen)
{
    Record* r = find(hwnd);
    if (!r || (r->style & WS_CHILD))
        return FALSE;
    if (r->peer)
        r->peer->BeginMoveDrag(screen);
    return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement)
{
    Record* r = find(hwnd);
    if (!r || !placement)
        return FALSE;
    placement->length = sizeof(WINDOWPLACEMENT);
    placement->flags = 0;
    placement->showCmd = static_cast<UINT>(showStateOf(hwnd));
    placement->ptMinPosition = {-1, -1};
    placement->ptMaxPosition = {-1, -1};
    GetWindowRect(hwnd, &placement->rcNormalPosition);
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement)
{
    if (!find(hwnd) || !placement)
        return FALSE;
    if (showStateOf(hwnd) != SW_SHOWNORMAL)
        setShowState(hwnd, SW_RESTORE);
    const RECT& n = placement->rcNormalPosition;
    SetWindowPos(hwnd, nullptr, n.left, n.top, RectWidth(n), RectHeight(n), SWP_NOZORDER);
    if (placement->showCmd == static_cast<UINT>(SW_SHOWMAXIMIZED) ||
        placement->showCmd == static_cast<UINT>(SW_SHOWMINIMIZED))
        setShowState(hwnd, static_cast<int>(placement->showCmd));
    return TRUE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    Record* r = find(hwnd);
    if (!r)
        return FALSE;
    for (; r; r = find(r->parent))
        if (!(r->style & WS_VISIBLE))
            return FALSE;
    return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    Record* r = find(hwnd);
    if (!r)
        return FALSE;
    BOOL wasDisabled = (r->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable)
        r->style &= ~WS_DISABLED;
    else
        r->style |= WS_DISABLED;
    if (r->peer && wasDisabled == (enable ? TRUE : FALSE))
        r->peer->Enable(enable != FALSE);
    if (wasDisabled == (enable ? TRUE : FALSE))
        SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    Record* r = find(hwnd);
    return r && !(r->style & WS_DISABLED) ? TRUE : FALSE;
}

HWND SetFocus(HWND hwnd)
{
    if (WindowPeer* peer = GetWindowPeer(hwnd))
        peer->SetFocus();
    return nullptr;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    Record* r = find(hwnd);
    if (!r)
        return FALSE;
    if (r->peer)
        r->peer->Invalidate(rect, erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT*)
{
    return IsWindow(hwnd);
}

BOOL UpdateWindow(HWND hwnd)
{
    Record* r = find(hwnd);
    if (!r)
        return FALSE;
    if (r->peer)
        r->peer->Update();
    return TRUE;
}

struct HDWP__ {
    struct Placement {
        HWND hwnd;
        int x, y, cx, cy;
        UINT flags;
    };
    std::vector<Placement> placements;
};

HDWP BeginDeferWindowPos(int count)
{
    auto* batch = new HDWP__;
    batch->placements.reserve(static_cast<std::size_t>(std::max(count, 0)));
    return batch;
}

HDWP DeferWindowPos(HDWP batch, HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags)
{
    if (!batch || !IsWindow(hwnd))
        return batch;
    batch->placements.push_back({hwnd, x, y, cx, cy, flags});
    return batch;
}

BOOL EndDeferWindowPos(HDWP batch)
{
    if (!batch)
        return FALSE;
    std::unique_ptr<HDWP__> owned(batch);
    for (const auto& p : owned->placements)
        SetWindowPos(p.hwnd, nullptr, p.x, p.y, p.cx, p.cy, p.flags);
    return TRUE;
}

void SetTimerScheduleHandler(TimerScheduleHandler handler)
{
    table().timerSchedule = handler;
    scheduleTimers();
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    Record* r = find(hwnd);
    if (!r)
        return 0;
    elapse = std::max<UINT>(elapse, 10);
    Timer timer{id, elapse, GetTickCount() + elapse, proc};
    auto it = std::find_if(r->timers.begin(), r->timers.end(), [id](const Timer& t) { return t.id == id; });
    if (it != r->timers.end())
        *it = timer;
    else
        r->timers.push_back(timer);
    scheduleTimers();
    return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    Record* r = find(hwnd);
    if (!r)
        return FALSE;
    auto it = std::find_if(r->timers.begin(), r->timers.end(), [id](const Timer& t) { return t.id == id; });
    if (it == r->timers.end())
        return FALSE;
    r->timers.erase(it);
    return TRUE;
}

long NextTimerDue(DWORD now)
{
    Table& t = table();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    long best = -1;
    for (const auto& [hwnd, r] : t.windows)
        for (const Timer& timer : r->timers) {
            long wait = std::max<long>(0, static_cast<std::int32_t>(timer.due - now));
            if (best < 0 || wait < best)
                best = wait;
        }
    return best;
}

int RunDueTimers(DWORD now)
{
    std::vector<std::pair<HWND, UINT_PTR>> due;
    {
        Table& t = table();
        std::lock_guard<std::recursive_mutex> lock(t.mutex);
        for (const auto& [hwnd, r] : t.windows)
            for (const Timer& timer : r->timers)
                if (static_cast<std::int32_t>(now - timer.due) >= 0)
                    due.emplace_back(hwnd, timer.id);
    }
    int fired = 0;
    for (auto [hwnd, id] : due) {
        Record* r = find(hwnd);
        if (!r)
            continue;
        auto it = std::find_if(r->timers.begin(), r->timers.end(), [id](const Timer& t) { return t.id == id; });
        if (it == r->timers.end())
            continue;
        it->due = now + it->elapse;
        TIMERPROC proc = it->proc;
        ++fired;
        if (proc)
            proc(hwnd, WM_TIMER, id, now);
        else
            SendMessage(hwnd, WM_TIMER, id, 0);
    }
    scheduleTimers();
    return fired;
}

void SetPaintDC(HWND hwnd, HDC hdc, bool erase)
{
    if (Record* r = find(hwnd)) {
        r->paintDc = hdc;
        r->paintErase = erase;
    }
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint)
{
    Record* r = find(hwnd);
    if (!r)
        return nullptr;
    PAINTSTRUCT ps{r->paintDc, FALSE, RECT{0, 0, RectWidth(r->rect), RectHeight(r->rect)}};
    if (r->paintDc && r->paintErase) {
        r->paintErase = false;
        ps.fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps.hdc), 0) ? FALSE : TRUE;
    }
    if (paint)
        *paint = ps;
    return ps.hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT*)
{
    return TRUE;
}

BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b)
{
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (r.left >= r.right || r.top >= r.bottom) {
        *out = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *out = r;
    return TRUE;
}

BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL PtInRect(const RECT* rect, POINT p)
{
    return p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom;
}

BOOL OffsetRect(RECT* rect, int dx, int dy)
{
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL InflateRect(RECT* rect, int dx, int dy)
{
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}
