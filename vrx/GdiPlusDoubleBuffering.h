// Flicker-free painting for any window: the host's drawing goes into a
// cached bitmap once, and every repaint is one blit of it until the cache
// is dropped (size change, destruction, a new owner-draw item, ResetCache).
#pragma once

#include "platform/gdiplus/Graphics.h"
#include "platform/ui/Window.h"

#include <memory>

class CGdiPlusDoubleBuffering {
public:
    CGdiPlusDoubleBuffering() = default;
    virtual ~CGdiPlusDoubleBuffering();
    CGdiPlusDoubleBuffering(const CGdiPlusDoubleBuffering&) = delete;
    CGdiPlusDoubleBuffering& operator=(const CGdiPlusDoubleBuffering&) = delete;

    virtual void Draw(Gdiplus::Graphics& /*graphics*/, const Gdiplus::Rect& /*client*/) {}
    virtual void DrawOwnerItem(Gdiplus::Graphics& /*graphics*/, const Gdiplus::Rect& /*item*/, UINT /*id*/,
                               UINT /*action*/, UINT /*state*/, UINT_PTR /*data*/)
    {
    }

    // Called first in the host's message handling; true: the message is
    // finished with *result.
    bool HandleWndMsg(HWND hwnd, UINT message, LRESULT* result);
    // Called by the host's owner-draw handler.
    void HandleDrawItem(const DRAWITEMSTRUCT& item);
    // Drops the cache (not while drawing).
    void ResetCache();

    bool m_cacheEnabled = true;
    bool m_ownerDrawn = false;

private:
    void ExamineClass(HWND hwnd);
    template <class DrawFn>
    // Draws the cache (built first when missing) at the place's corner.
    bool PaintCached(Gdiplus::Graphics& target, const Gdiplus::Rect& place, DrawFn draw);

    std::unique_ptr<Gdiplus::CachedBitmap> m_cached;
    std::unique_ptr<Gdiplus::Bitmap> m_cache;
    bool m_classUnexamined = true;
    bool m_drawing = false;
    DRAWITEMSTRUCT m_lastItem{};
};
