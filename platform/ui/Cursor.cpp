/*
 * Makes wxCursor objects and hands them out as HCURSOR, which here is the wxCursor pointer under a
 * cast. Cursors from both loaders are shared and kept to the end of the process, so callers must
 * not delete them. SetWindowCursor casts the handle back and therefore needs null or a handle from
 * these loaders.
 */
#include "platform/ui/Cursor.h"

#include "platform/ui/Resources.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/ui/WxDc.h"

#include <wx/cursor.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <map>

namespace {

wxImage DecodeImage(const ImageResource& res)
{
    // Without a generator the resource holds PNG data; with one, the finished pixels are split
    // into wxImage's separate colour and alpha data.
    if (!res.generator) {
        wxMemoryInputStream in(res.data, res.size);
        return wxImage(in, wxBITMAP_TYPE_PNG);
    }
    ImagePixels px = res.generator();
    wxImage image(px.width, px.height);
    // A new wxImage has no alpha data, which SetAlpha needs.
    image.InitAlpha();
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x) {
            std::uint32_t c = px.pixels[static_cast<std::size_t>(y * px.width + x)];
            image.SetRGB(x, y, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
            image.SetAlpha(x, y, c >> 24);
        }
    return image;
}

} // namespace

HCURSOR LoadCursorResource(UINT id)
{
    // Shared for the life of the process, as the system's cursors are: the
    // table is never destroyed, so its cursors stay reachable to the end.
    static auto& cursors = *new std::map<UINT, wxCursor*>;
    if (auto it = cursors.find(id); it != cursors.end())
        return reinterpret_cast<HCURSOR>(it->second);
    ImageResource res;
    // Failures are not entered in the table, so a later call for the id looks again.
    if (!FindImageResource(id, RT_CURSOR_NAME, res))
        return nullptr;
    wxImage image = DecodeImage(res);
    if (!image.IsOk())
        return nullptr;
    int hotX = 0;
    // Alphas of 0, 0, 255 give column 2. A wholly transparent row stops at its last column, and an
    // image without alpha stays at 0.
    while (hotX + 1 < image.GetWidth() && image.HasAlpha() && image.GetAlpha(hotX, 0) == 0)
        ++hotX;
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, hotX);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 0);
    auto* cursor = new wxCursor(image);
    cursors[id] = cursor;
    return reinterpret_cast<HCURSOR>(cursor);
}

HCURSOR LoadSystemCursor(UINT id)
{
    // Made on the first call and not as globals, since wx must be running before cursors are
    // created.
    static wxCursor* sizeWE = new wxCursor(wxCURSOR_SIZEWE);
    static wxCursor* no = new wxCursor(wxCURSOR_NO_ENTRY);
    static wxCursor* sizeNS = new wxCursor(wxCURSOR_SIZENS);
    static wxCursor* sizeCorner = new wxCursor(wxCURSOR_SIZENWSE);
    static wxCursor* arrow = new wxCursor(wxCURSOR_ARROW);
    wxCursor* cursor = id == IDC_SIZEWE ? sizeWE
                       : id == IDC_SIZENS ? sizeNS
                       : id == IDC_SIZENWSE ? sizeCorner
                       : id == IDC_NO     ? no
                       : id == IDC_ARROW  ? arrow
                                          : nullptr;
    // An id not listed gives null, which SetWindowCursor treats as the default cursor.
    return reinterpret_cast<HCURSOR>(cursor);
}

void ShowBusyPointer(bool busy)
{
    if (!ui::IsUiThread())
        return;
    // wx counts nested calls itself; the wxIsBusy test keeps a surplus end from reaching it.
    if (busy)
        wxBeginBusyCursor();
    else if (wxIsBusy())
        wxEndBusyCursor();
}

void SetWindowCursor(HWND hwnd, HCURSOR cursor)
{
    if (wxWindow* widget = WxWidgetOf(hwnd))
        widget->SetCursor(cursor ? *reinterpret_cast<wxCursor*>(cursor) : wxNullCursor);
}
