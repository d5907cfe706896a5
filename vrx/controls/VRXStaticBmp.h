// A static control that shows a bitmap resource: at its own size (the
// control sized to it once, optionally with a transparent colour) or
// stretched into the control with its aspect ratio kept (the control fitted
// around the image once). With SS_NOTIFY a click tells the parent
// (WM_COMMAND, STN_CLICKED).
#pragma once

#include "platform/ui/GdiBitmap.h"
#include "platform/ui/Wnd.h"

class CVRXStaticBmp : public CWnd {
public:
    // 0, or E_FAIL when the resource cannot be loaded (the control then
    // shows nothing). Neither repaints nor sizes or places the control again.
    HRESULT SetBitmap(UINT id);
    // The loaded bitmap's size; 0 x 0 without one.
    SIZE GetBitmapSize() const;

    // Set before the first paint.
    bool m_bAutoSize = false;
    bool m_bKeepAspect = true;
    int m_nAlign = 1; // of the fitted image in the free space: 0 start, 1 centre, 2 end
    bool m_bTransparent = false; // with auto-size only
    COLORREF m_crTransparent = 0;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void OnPaint();
    void PaintAtOwnSize(HDC hdc, const BITMAP& info);
    // The stretched image's rectangle in the client area with the aspect kept.
    RECT FitImage(const BITMAP& info, const RECT& client) const;
    // Moves and sizes the control around the image (its border included).
    void PlaceAround(RECT image);

    CBitmap m_bitmap;
    bool m_sized = false;
    bool m_placed = false;
};
