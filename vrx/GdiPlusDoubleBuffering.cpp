/*
 * Takes over a window's erase and paint messages in HandleWndMsg and owner-draw requests in
 * HandleDrawItem; both go through PaintCached unless m_cacheEnabled is off. PaintCached runs the
 * host's drawing into a bitmap, makes a CachedBitmap from it and draws that until ResetCache drops
 * both. The first WM_PAINT examines the window class, which can leave painting to the owner-draw
 * route or switch caching off.
 */
#include "vrx/GdiPlusDoubleBuffering.h"

#include "vrx/VRXWndTools.h"

using namespace Gdiplus;

CGdiPlusDoubleBuffering::~CGdiPlusDoubleBuffering()
{
    ResetCache();
}

void CGdiPlusDoubleBuffering::ResetCache()
{
    // The host's drawing may call this; dropping the cache then would free the bitmap it is
    // drawing on.
    if (m_drawing)
        return;
    m_cached.reset();
    m_cache.reset();
}

void CGdiPlusDoubleBuffering::ExamineClass(HWND hwnd)
{
    m_classUnexamined = false;
    DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
    if ((IsWindowClass(hwnd, "Button") && (style & 0xF) == BS_OWNERDRAW) ||
        (IsWindowClass(hwnd, "Static") && (style & 0x1F) == SS_OWNERDRAW))
        m_ownerDrawn = true;
    else if ((IsWindowClass(hwnd, "ListBox") || IsWindowClass(hwnd, "ComboBox")) && (style & 0x30))
        m_cacheEnabled = false;
}

namespace {

// Set while the host's drawing code runs, also when it throws.
class DrawingFlag {
public:
    explicit DrawingFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~DrawingFlag() { m_flag = false; }
    DrawingFlag(const DrawingFlag&) = delete;
    DrawingFlag& operator=(const DrawingFlag&) = delete;

private:
    bool& m_flag;
};

} // namespace

template <class DrawFn>
bool CGdiPlusDoubleBuffering::PaintCached(Graphics& target, int width, int height, DrawFn draw)
{
    auto build = [&] {
        // If draw throws, m_cached is still null, so the next paint builds again instead of
        // showing a half-drawn bitmap. The inner scope ends the drawing and clears the flag before
        // the cached copy is taken.
        m_cache = std::make_unique<Bitmap>(width, height);
        {
            Graphics g(m_cache.get());
            DrawingFlag flag(m_drawing);
            draw(g);
        }
        m_cached = std::make_unique<CachedBitmap>(m_cache.get(), &target);
    };
    try {
        if (!m_cache || !m_cached)
            build();
        // A CachedBitmap is tied to the device format it was made for, so a failure drops it and
        // builds once more against the present target.
        if (target.DrawCachedBitmap(m_cached.get(), 0, 0) != Ok) {
            ResetCache();
            build();
            target.DrawCachedBitmap(m_cached.get(), 0, 0);
        }
    } catch (...) {
        return false;
    }
    return true;
}

bool CGdiPlusDoubleBuffering::HandleWndMsg(HWND hwnd, UINT message, LRESULT* result)
{
    *result = 0;
    switch (message) {
    case WM_SIZE:
    case WM_DESTROY:
        ResetCache();
        return false;
    // Claimed so that no background is painted ahead of WM_PAINT, which would show as flicker.
    case WM_ERASEBKGND:
        return true;
    case WM_PAINT:
        break;
    default:
        return false;
    }
    if (m_classUnexamined)
        ExamineClass(hwnd);
    // Leaves before BeginPaint, so the update region is still there for the window's own painting.
    if (m_ownerDrawn)
        return false;
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    bool handled = true;
    if (hdc && RectWidth(client) > 0 && RectHeight(client) > 0) {
        Graphics target(hdc);
        Rect r{0, 0, RectWidth(client), RectHeight(client)};
        if (m_cacheEnabled) {
            handled = PaintCached(target, r.Width, r.Height, [&](Graphics& g) { Draw(g, r); });
        } else {
            try {
                DrawingFlag flag(m_drawing);
                Draw(target, r);
            } catch (...) {
                handled = false;
            }
        }
    }
    // Both branches turn an exception from Draw into handled = false, so BeginPaint still gets its
    // EndPaint.
    EndPaint(hwnd, &ps);
    return handled;
}

void CGdiPlusDoubleBuffering::HandleDrawItem(const DRAWITEMSTRUCT& item)
{
    // m_lastItem.hDC is null until the first item, which therefore counts as changed. Later a new
    // action, state or rectangle drops the cache.
    bool unchanged = m_lastItem.hDC && item.itemAction == m_lastItem.itemAction &&
                     item.itemState == m_lastItem.itemState && EqualRect(&item.rcItem, &m_lastItem.rcItem);
    if (!unchanged) {
        m_lastItem = item;
        ResetCache();
    }
    Graphics target(item.hDC);
    Rect r{item.rcItem.left, item.rcItem.top, RectWidth(item.rcItem), RectHeight(item.rcItem)};
    if (r.Width <= 0 || r.Height <= 0)
        return;
    if (m_cacheEnabled) {
        const DRAWITEMSTRUCT& last = m_lastItem;
        PaintCached(target, r.Width, r.Height, [&](Graphics& g) {
            DrawOwnerItem(g, r, last.itemID, last.itemAction, last.itemState, last.itemData);
        });
    } else {
        DrawingFlag flag(m_drawing);
        DrawOwnerItem(target, r, item.itemID, item.itemAction, item.itemState, item.itemData);
    }
}
