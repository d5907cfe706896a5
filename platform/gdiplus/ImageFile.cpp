/*
 * Writes a bitmap through the wxWidgets image handler that matches the path's extension.
 */
#include "platform/gdiplus/ImageFile.h"

#include "platform/gdiplus/WxImageConvert.h"

#include <wx/filename.h>
#include <wx/image.h>

namespace Gdiplus {

Status SaveImageFile(const Bitmap& bitmap, const std::string& path)
{
    // The static makes the handlers register once, on the first call, before FindHandler needs
    // them.
    static const bool handlers = (wxInitAllImageHandlers(), true);
    (void)handlers;
    wxString extension = wxFileName(wxString::FromUTF8(path)).GetExt().Lower();
    if (bitmap.IsEmpty() || extension.empty() || !wxImage::FindHandler(extension, wxBITMAP_TYPE_ANY))
        return InvalidParameter;
    wxImage image = ToWxImage(bitmap);
    // For formats other than PNG the alpha is dropped without blending, so transparent pixels show
    // their stored colour.
    if (extension != "png" && image.HasAlpha())
        image.ClearAlpha();
    return image.SaveFile(wxString::FromUTF8(path)) ? Ok : GenericError;
}

} // namespace Gdiplus
