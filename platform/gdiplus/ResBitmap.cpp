/*
 * Fills a bitmap from a program resource, which is either a generator that yields ready pixels or
 * encoded data that wxWidgets decodes. The generator is preferred when there is one. A failed load
 * leaves earlier pixels in place.
 */
#include "platform/gdiplus/ResBitmap.h"

#include "platform/gdiplus/WxImageConvert.h"
#include "platform/ui/Resources.h"

#include <wx/image.h>
#include <wx/mstream.h>

namespace Gdiplus {

ResBitmap::ResBitmap(void* module, UINT id, const char* type)
{
    if (id)
        LoadFromResource(module, id, type);
}

bool ResBitmap::LoadFromResource(void*, UINT id, const char* type)
{
    // An id of 0 returns false without touching the status.
    if (!id)
        return false;
    ImageResource res;
    if (!FindImageResource(id, type, res) || (!res.generator && res.size == 0)) {
        m_status = InvalidParameter;
        return false;
    }
    if (res.generator) {
        ImagePixels p = res.generator();
        // The count must match the size exactly, since GetPixel and ToWxImage index by width and
        // height without a check.
        if (p.width <= 0 || p.height <= 0 || p.pixels.size() != static_cast<std::size_t>(p.width) * p.height) {
            m_status = GenericError;
            return false;
        }
        Assign(p.width, p.height, std::move(p.pixels));
        m_status = Ok;
        return true;
    }
    static const bool handlers = (wxInitAllImageHandlers(), true);
    (void)handlers;
    wxMemoryInputStream stream(res.data, res.size);
    wxImage image;
    if (!image.LoadFile(stream, wxBITMAP_TYPE_ANY)) {
        m_status = GenericError;
        return false;
    }
    FromWxImage(image, *this);
    m_status = Ok;
    return true;
}

} // namespace Gdiplus
