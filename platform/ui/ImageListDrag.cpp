// The drag image as an undecorated window shaped to the image's opaque
// pixels.
#include "platform/ui/ImageList.h"

#include "platform/ui/WxDc.h"

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/region.h>

#include <utility>

namespace {

class DragImageFrame : public wxFrame {
public:
    DragImageFrame(const wxBitmap& image, wxPoint hot)
        : wxFrame(nullptr, wxID_ANY, wxString(), wxDefaultPosition, image.GetSize(),
                  wxFRAME_SHAPED | wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP),
          m_image(image), m_hot(hot)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            dc.DrawBitmap(m_image, 0, 0, true);
        });
        if (m_image.GetMask())
            SetShape(wxRegion(m_image.GetMask()->GetBitmap(), *wxWHITE));
    }
    // With the hot spot at 4, 6 and the pointer at 100, 200 the window's corner goes to 96, 194.
    void MoveHotTo(int x, int y) { Move(x - m_hot.x, y - m_hot.y); }

private:
    wxBitmap m_image;
    wxPoint m_hot;
};

// The drag in progress, null when there is none. The calls below share it, which is why only one
// drag can run at a time.
DragImageFrame* g_frame = nullptr;

} // namespace

BOOL ImageList_BeginDrag(HIMAGELIST list, int index, int hotX, int hotY)
{
    ImagePixels pixels = ImageList_GetImage(list, index);
    wxImage image = WxImageOf(pixels);
    if (!image.IsOk())
        return FALSE;
    // An earlier drag ends only once the new image has proved usable, so a failed call leaves that
    // drag running.
    ImageList_EndDrag();
    // A window's shape either has a pixel or lacks it, so the alpha values are reduced to a mask
    // first.
    image.ConvertAlphaToMask();
    g_frame = new DragImageFrame(wxBitmap(image), wxPoint(hotX, hotY));
    return TRUE;
}

BOOL ImageList_DragEnter(HWND, int x, int y)
{
    if (!g_frame)
        return FALSE;
    // Moved before it is shown, so the image does not flash up at its previous place.
    g_frame->MoveHotTo(x, y);
    g_frame->Show(true);
    return TRUE;
}

BOOL ImageList_DragMove(int x, int y)
{
    if (!g_frame)
        return FALSE;
    g_frame->MoveHotTo(x, y);
    return TRUE;
}

BOOL ImageList_DragLeave(HWND)
{
    if (!g_frame)
        return FALSE;
    // The frame is only hidden, so ImageList_DragEnter can show it again during the same drag.
    g_frame->Show(false);
    return TRUE;
}

void ImageList_EndDrag()
{
    // Destroy may put off the deletion of a top-level window; the pointer is cleared first, so
    // later calls already see no drag.
    if (g_frame)
        std::exchange(g_frame, nullptr)->Destroy();
}

bool ImageList_IsDragShown(POINT* topLeft)
{
    if (!g_frame || !g_frame->IsShown())
        return false;
    if (topLeft)
        *topLeft = POINT{g_frame->GetPosition().x, g_frame->GetPosition().y};
    return true;
}
