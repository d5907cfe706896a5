/*
 * Keeps a region as a heap-allocated list of rectangles, and a map of the regions that windows
 * own. Setting a window's region hands the handle over to the map and shapes the widget; asking
 * for it copies the rectangles out, so the caller's region stays separate.
 */
#include "platform/ui/Region.h"

#include "platform/ui/Window.h"
#include "platform/ui/WxDc.h"

#include <wx/nonownedwnd.h>
#include <wx/region.h>

#include <algorithm>
#include <map>
#include <memory>

// The rectangles may overlap, but none is empty, as ExtCreateRegion filters them.
struct HRGN__ {
    std::vector<RECT> rects;
};

namespace {

bool isEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// Regions the windows own, by window. Handles are never reused, so entries
// of windows that are gone are only dropped the next time a region is set.
std::map<HWND, std::unique_ptr<HRGN__>>& windowRegions()
{
    static std::map<HWND, std::unique_ptr<HRGN__>> regions;
    return regions;
}

void applyShape(HWND hwnd, const HRGN__* region)
{
    // Child windows and windows without a widget end here; SetWindowRgn still stores their region.
    auto* top = dynamic_cast<wxNonOwnedWindow*>(WxWidgetOf(hwnd));
    if (!top)
        return;
    // The toolkit shapes only windows that carry the flag; the program's
    // windows get it when they are first given a region.
    top->SetWindowStyleFlag(top->GetWindowStyleFlag() | wxFRAME_SHAPED);
    // Stays empty for a null region, which SetShape takes as a return to the plain rectangle.
    wxRegion shape;
    if (region)
        for (const RECT& r : region->rects)
            shape.Union(r.left, r.top, RectWidth(r), RectHeight(r));
    top->SetShape(shape);
}

} // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    // Any two opposite corners will do, since they are sorted here. Equal sides give a region
    // without rectangles.
    return ExtCreateRegion({RECT{std::min(left, right), std::min(top, bottom), std::max(left, right),
                                 std::max(top, bottom)}});
}

HRGN ExtCreateRegion(const std::vector<RECT>& rects)
{
    auto* region = new HRGN__;
    std::copy_if(rects.begin(), rects.end(), std::back_inserter(region->rects),
                 [](const RECT& r) { return !isEmpty(r); });
    return region;
}

BOOL DeleteObject(HRGN region)
{
    if (!region)
        return FALSE;
    // Must not be called for a region given to a window, because the map deletes that one itself.
    delete region;
    return TRUE;
}

BOOL GetRegionData(HRGN region, std::vector<RECT>& rects)
{
    if (!region)
        return FALSE;
    rects = region->rects;
    return TRUE;
}

BOOL PtInRegion(HRGN region, int x, int y)
{
    return region && std::any_of(region->rects.begin(), region->rects.end(), [x, y](const RECT& r) {
               return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
           });
}

int GetRgnBox(HRGN region, RECT* box)
{
    if (!region || !box)
        return RGN_ERROR;
    *box = RECT{0, 0, 0, 0};
    if (region->rects.empty())
        return NULLREGION;
    RECT b = region->rects.front();
    for (const RECT& r : region->rects)
        b = RECT{std::min(b.left, r.left), std::min(b.top, r.top), std::max(b.right, r.right),
                 std::max(b.bottom, r.bottom)};
    *box = b;
    // The kind follows the number of rectangles, so two that together form one rectangle still
    // count as complex.
    return region->rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw)
{
    // Ownership is taken before the first return, so the region is freed even when the window does
    // not exist. The caller must not use the handle afterwards.
    std::unique_ptr<HRGN__> owned(region);
    if (!IsWindow(hwnd))
        return 0;
    auto& regions = windowRegions();
    std::erase_if(regions, [](const auto& entry) { return !IsWindow(entry.first); });
    // Uses the raw pointer while owned still holds the region; storing it below frees the window's
    // previous one.
    applyShape(hwnd, region);
    if (owned)
        regions[hwnd] = std::move(owned);
    else
        regions.erase(hwnd);
    if (redraw)
        InvalidateRect(hwnd, nullptr, TRUE);
    return 1;
}

int GetWindowRgn(HWND hwnd, HRGN region)
{
    auto& regions = windowRegions();
    auto it = regions.find(hwnd);
    if (!region || it == regions.end() || !IsWindow(hwnd))
        return RGN_ERROR;
    region->rects = it->second->rects;
    RECT box;
    // The box is not needed here; the call serves to get the region's kind.
    return GetRgnBox(region, &box);
}

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom)
{
    // Refuses when a region is already held, and tests that first so that no new region is created
    // and lost.
    return !m_hObject && Attach(::CreateRectRgn(left, top, right, bottom));
}
