// Flicker-free painting: drawing goes into an off-screen layer of the
// rectangle's size, filled first with the target's background colour, and
// is copied to the target in one step when the object ends.
#pragma once

#include "platform/ui/PixelLayer.h"

class CMemDC {
public:
    CMemDC(HDC target, const RECT& rect);
    ~CMemDC();
    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;

    PixelLayer& Layer() { return m_layer; }

private:
    HDC m_target;
    RECT m_rect;
    PixelLayer m_layer;
};
