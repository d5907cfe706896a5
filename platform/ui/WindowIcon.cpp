/*
 * Turns a registered image into a wxIcon and puts it on a top-level window. SetWindowIcon gets the
 * icon from IconFromResource, which runs the image's generator or decodes its PNG bytes; an empty
 * icon stands for failure all along this path.
 */
#include "platform/ui/WindowIcon.h"

#include "platform/ui/Resources.h"
#include "platform/ui/WxDc.h"
#include "platform/ui/WxIcon.h"

#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/toplevel.h>

namespace {

bool imageOfPng(const ImageResource& res, wxImage& image)
{
    // LoadFile finds a decoder only among registered handlers; the static registers them once, on
    // the first decode.
    static const bool handlers = (wxInitAllImageHandlers(), true);
    (void)handlers;
    wxMemoryInputStream stream(res.data, res.size);
    return image.LoadFile(stream, wxBITMAP_TYPE_PNG);
}

} // namespace

wxIcon IconFromResource(UINT id)
{
    ImageResource res;
    wxImage image;
    if (!FindImageResource(id, RT_PNG_NAME, res))
        return wxIcon();
    if (res.generator)
        image = WxImageOf(res.generator());
    else if (!imageOfPng(res, image))
        return wxIcon();
    if (!image.IsOk())
        return wxIcon();
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(image));
    return icon;
}

BOOL SetWindowIcon(HWND hwnd, UINT id)
{
    auto* window = dynamic_cast<wxTopLevelWindow*>(WxWidgetOf(hwnd));
    wxIcon icon = IconFromResource(id);
    if (!window || !icon.IsOk())
        return FALSE;
    window->SetIcon(icon);
    return TRUE;
}
