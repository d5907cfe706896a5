/*
 * Copies the layer to the target in the destructor, so the HDC must outlive the object.
 */
#include "vrx/controls/MemDC.h"

#include "platform/ui/Brush.h"
#include "platform/ui/Window.h"

CMemDC::CMemDC(HDC target, const RECT& rect)
    : m_target(target), m_rect(rect), m_layer(RectWidth(rect), RectHeight(rect), GetBkColor(target))
{
}

CMemDC::~CMemDC()
{
    DrawPixelLayer(m_target, m_rect.left, m_rect.top, m_layer);
}
