/*
 * Binds CWnd objects to window handles through two maps: a permanent one for objects that own
 * their window and receive its messages, and one of temporary wrappers made by FromHandle.
 * CreateEx and SubclassWindow both lead to Attach, which installs StdWndProc as the window's
 * procedure; that finds the object by handle and runs WindowProc, then OnWndMsg, then
 * DefWindowProc, which goes on to the earlier procedure. WM_NCDESTROY breaks the binding. Many
 * other members just pass their arguments with m_hWnd to the window call of the same name.
 */
#include "platform/ui/Wnd.h"

#include "platform/ui/Application.h"
#include "platform/ui/CmdUI.h"

#include <map>
#include <memory>

namespace {

// Objects attached to handles, and temporary objects for the others.
std::map<HWND, CWnd*>& permanentMap()
{
    static std::map<HWND, CWnd*> map;
    return map;
}

std::map<HWND, std::unique_ptr<CWnd>>& temporaryMap()
{
    static std::map<HWND, std::unique_ptr<CWnd>> map;
    return map;
}

void purgeTemporaries()
{
    auto& temps = temporaryMap();
    for (auto it = temps.begin(); it != temps.end();) {
        if (::IsWindow(it->first)) {
            ++it;
        } else {
            it->second->m_hWnd = nullptr;
            it = temps.erase(it);
        }
    }
}

} // namespace

CWnd::~CWnd()
{
    // Only the attached object destroys the window, a temporary wrapper never does. A WM_NCDESTROY
    // handled on the way detaches the object, so the second test catches only what is still bound.
    // Overrides in derived classes no longer run at this point.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
        ::DestroyWindow(m_hWnd);
    if (m_hWnd)
        Detach();
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    auto& map = permanentMap();
    auto it = map.find(hwnd);
    return it == map.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd)
{
    if (!::IsWindow(hwnd))
        return nullptr;
    if (CWnd* wnd = FromHandlePermanent(hwnd))
        return wnd;
    purgeTemporaries();
    auto& temp = temporaryMap()[hwnd];
    if (!temp) {
        // The wrapper is not attached: StdWndProc is not installed for it, and the window's
        // messages do not reach it.
        temp = std::make_unique<CWnd>();
        temp->m_hWnd = hwnd;
    }
    return temp.get();
}

void CWnd::Attach(HWND hwnd)
{
    m_hWnd = hwnd;
    permanentMap()[hwnd] = this;
    if (auto it = temporaryMap().find(hwnd); it != temporaryMap().end()) {
        // Without this the wrapper's destructor would still see a handle and call Detach, which
        // erases the permanent entry just made above.
        it->second->m_hWnd = nullptr;
        temporaryMap().erase(it);
    }
    m_superProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtr(hwnd, GWLP_WNDPROC,
                                                               reinterpret_cast<LONG_PTR>(&StdWndProc)));
    PreSubclassWindow();
}

void CWnd::Detach()
{
    permanentMap().erase(m_hWnd);
    m_hWnd = nullptr;
    m_superProc = nullptr;
}

void CWnd::AttachOnCreate(HWND hwnd, void* self)
{
    static_cast<CWnd*>(self)->Attach(hwnd);
}

BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, void* param)
{
    if (m_hWnd)
        return FALSE;
    // The object is bound inside CreateWindowEx, when the hook calls AttachOnCreate. The hook is
    // cleared afterwards, so a failed creation does not leave it for the next window.
    SetCreationHook(&AttachOnCreate, this);
    HWND parentHwnd = parent ? parent->m_hWnd : nullptr;
    HWND hwnd = ::CreateWindowEx(exStyle, className, windowName, style, rect.left, rect.top,
                                 RectWidth(rect), RectHeight(rect), parentHwnd, id, param);
    SetCreationHook(nullptr, nullptr);
    return hwnd ? TRUE : FALSE;
}

BOOL CWnd::Create(const char* className, const char* windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id)
{
    return CreateEx(0, className, windowName, style, rect, parent, id);
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    // One object per window and one window per object: Attach itself would overwrite either
    // binding without a check.
    if (m_hWnd || !::IsWindow(hwnd) || FromHandlePermanent(hwnd))
        return FALSE;
    Attach(hwnd);
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    return parent ? SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id))) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    HWND hwnd = m_hWnd;
    if (!hwnd)
        return nullptr;
    ::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_superProc));
    // Last, because Detach forgets the handle and m_superProc, both needed above. The window lives
    // on, and this object no longer destroys it.
    Detach();
    return hwnd;
}

BOOL CWnd::DestroyWindow()
{
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

LRESULT CWnd::StdWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = FromHandlePermanent(hwnd);
    if (!wnd)
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    LRESULT result = wnd->WindowProc(message, wParam, lParam);
    // The handler may have detached or deleted the object, so the map is asked again and wnd is
    // only compared, not read.
    if (message == WM_NCDESTROY && FromHandlePermanent(hwnd) == wnd) {
        CWinApp* app = AfxGetApp();
        if (app && app->m_pMainWnd == wnd) {
            app->m_pMainWnd = nullptr;
            EndMessageLoop();
        }
        // Detach comes before PostNcDestroy, so an override may delete the object there: the
        // destructor then finds no handle, and wnd is not touched again.
        wnd->Detach();
        wnd->PostNcDestroy();
    }
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Command updates bypass OnWndMsg and the earlier procedure; one with a null lParam has no
    // CCmdUI to fill and runs as an ordinary message.
    if (message == WM_UPDATE_COMMAND_UI && lParam) {
        OnUpdateCommand(*reinterpret_cast<CCmdUI*>(lParam));
        return 0;
    }
    LRESULT result = 0;
    if (OnWndMsg(message, wParam, lParam, &result))
        return result;
    return DefWindowProc(message, wParam, lParam);
}

BOOL CWnd::OnWndMsg(UINT, WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Calling StdWndProc from here would come back through WindowProc to this line without end.
    if (m_superProc && m_superProc != &StdWndProc)
        return ::CallWindowProc(m_superProc, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    return ::SetTimer(m_hWnd, id, elapse, proc);
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    return ::KillTimer(m_hWnd, id);
}

CWnd* CWnd::GetDlgItem(int id) const
{
    // May be a temporary wrapper owned by the map: callers must not delete it or keep it past the
    // window's life.
    return FromHandle(::GetDlgItem(m_hWnd, id));
}

int CWnd::GetDlgCtrlID() const
{
    return ::GetDlgCtrlID(m_hWnd);
}

CWnd* CWnd::GetParent() const
{
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::GetWindow(UINT relation) const
{
    return FromHandle(::GetWindow(m_hWnd, relation));
}

DWORD CWnd::GetStyle() const
{
    return static_cast<DWORD>(::GetWindowLongPtr(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const
{
    return static_cast<DWORD>(::GetWindowLongPtr(m_hWnd, GWL_EXSTYLE));
}

namespace {

BOOL modifyLong(HWND hwnd, int index, DWORD remove, DWORD add)
{
    DWORD old = static_cast<DWORD>(::GetWindowLongPtr(hwnd, index));
    // Removal comes before adding, so a bit named in both ends up set: old 6, remove 2, add 1
    // gives 5. An unchanged value is not written and returns FALSE.
    DWORD next = (old & ~remove) | add;
    if (next == old)
        return FALSE;
    ::SetWindowLongPtr(hwnd, index, static_cast<LONG_PTR>(next));
    return TRUE;
}

} // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    return modifyLong(m_hWnd, GWL_STYLE, remove, add);
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT)
{
    return modifyLong(m_hWnd, GWL_EXSTYLE, remove, add);
}

void CWnd::GetClientRect(RECT* rect) const
{
    ::GetClientRect(m_hWnd, rect);
}

void CWnd::GetWindowRect(RECT* rect) const
{
    ::GetWindowRect(m_hWnd, rect);
}

// The corners are converted as two points, which relies on RECT holding left, top, right and
// bottom in the layout of two POINTs.
void CWnd::ScreenToClient(RECT* rect) const
{
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(rect), 2);
}

void CWnd::ClientToScreen(RECT* rect) const
{
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(rect), 2);
}

void CWnd::ScreenToClient(POINT* point) const
{
    ::ScreenToClient(m_hWnd, point);
}

void CWnd::ClientToScreen(POINT* point) const
{
    ::ClientToScreen(m_hWnd, point);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

void CWnd::MoveWindow(const RECT& rect, BOOL repaint)
{
    ::MoveWindow(m_hWnd, rect.left, rect.top, RectWidth(rect), RectHeight(rect), repaint);
}

BOOL CWnd::ShowWindow(int command)
{
    return ::ShowWindow(m_hWnd, command);
}

BOOL CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    return ::EnableWindow(m_hWnd, enable);
}

BOOL CWnd::IsWindowEnabled() const
{
    return ::IsWindowEnabled(m_hWnd);
}

void CWnd::SetFocus()
{
    ::SetFocus(m_hWnd);
}

void CWnd::SetWindowText(const char* text)
{
    ::SetWindowText(m_hWnd, text);
}

int CWnd::GetWindowText(char* buffer, int size) const
{
    return ::GetWindowText(m_hWnd, buffer, size);
}

std::string CWnd::GetWindowText() const
{
    return ::GetWindowTextString(m_hWnd);
}

void CWnd::SetDlgItemText(int id, const char* text)
{
    ::SetDlgItemText(m_hWnd, id, text);
}

std::string CWnd::GetDlgItemText(int id) const
{
    return ::GetWindowTextString(::GetDlgItem(m_hWnd, id));
}

void CWnd::SetFont(HFONT font, BOOL redraw)
{
    // The font goes by message, so OnWndMsg and the earlier procedure get to see it; GetFont asks
    // the same way.
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw ? 1 : 0);
}

HFONT CWnd::GetFont() const
{
    return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
}

void CWnd::Invalidate(BOOL erase)
{
    ::InvalidateRect(m_hWnd, nullptr, erase);
}

void CWnd::InvalidateRect(const RECT* rect, BOOL erase)
{
    ::InvalidateRect(m_hWnd, rect, erase);
}

void CWnd::UpdateWindow()
{
    ::UpdateWindow(m_hWnd);
}
