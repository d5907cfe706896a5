/*
 * Paints a window's background from a fill, image layers, solid rectangles and a size grip, each
 * taken from the window's own settings or from the visual manager's global ones. Paint draws the
 * result once into a cached bitmap and puts that on the window, building it again after ResetCache
 * has thrown it away. Changes made through the setters of DlgBackgroundInfo travel through m_owner
 * to DropBitmaps, which also empties the loaded images; they are loaded again on the next Draw or
 * GetBannerHeight. The loaded images stand in the same order as the layers, so an index in one
 * list is valid in the other.
 */
#include "vrx/VrxDlgBackgroundMgr.h"

#include "platform/ui/SysColors.h"
#include "platform/ui/Wnd.h"
#include "vrx/GdiPlusTools.h"
#include "vrx/UxTheme.h"
#include "vrx/VRXVisualManager.h"
#include "vrx/VrxBmpCaptionMgr.h"

#include <algorithm>

using namespace Gdiplus;

DlgBackgroundInfo::DlgBackgroundInfo() : m_color1(ArgbFromColorref(GetSysColor(COLOR_BTNFACE))) {}

// An info without a manager has no drawing to drop. The setters call this before they store their
// values, which works because DropBitmaps just empties lists and invalidates; the new values are
// read at the next paint.
void DlgBackgroundInfo::Changed()
{
    if (m_owner)
        m_owner->DropBitmaps();
}

void DlgBackgroundInfo::SetSolidColor(COLORREF colour)
{
    Changed();
    m_enabled = 1;
    m_fillMode = 0;
    m_direction = -1;
    m_color1 = ArgbFromColorref(colour);
    m_color2 = 0x00FFFFFF;
}

// The direction is kept as given and turned into a GDI+ gradient mode in Draw, where a negative
// one becomes 0, the horizontal gradient.
void DlgBackgroundInfo::SetGradient(COLORREF start, COLORREF end, int direction)
{
    Changed();
    m_enabled = 1;
    m_fillMode = 1;
    m_direction = direction;
    m_color1 = ArgbFromColorref(start);
    m_color2 = ArgbFromColorref(end);
}

COLORREF DlgBackgroundInfo::GetBackgroundColor() const
{
    return m_fillMode == 0 || m_fillMode == 1 ? ColorrefFromArgb(m_color1) : 0xFFFFFFFF;
}

void DlgBackgroundInfo::AddLayer(int id, const char* type, int mode, int x, int y, BYTE banner, ARGB colorKey)
{
    // Dropping the bitmaps is what gets the new layer loaded: LoadLayerBitmaps fills a list just
    // when it is empty, so a list left standing would be one image short.
    Changed();
    m_layers.push_back(DlgBackgroundLayer{id, type, mode, x, y, colorKey, this, banner});
}

void DlgBackgroundInfo::AddPngLayer(int id, int mode, int x, int y, BYTE banner, ARGB colorKey)
{
    AddLayer(id, "PNG", mode, x, y, banner, colorKey);
}

void DlgBackgroundInfo::AddBitmapLayer(int id, int mode, int x, int y, BYTE banner, ARGB colorKey)
{
    AddLayer(id, "BITMAP", mode, x, y, banner, colorKey);
}

void DlgBackgroundInfo::AddRect(const DlgBackgroundRect& rect)
{
    Changed();
    m_rects.push_back(rect);
}

namespace {

int roundHalfUp(double v)
{
    return static_cast<int>(v + 0.5);
}

} // namespace

// Starts with the image at its own size in R's top left corner, and each mode then changes what
// differs. An image larger than R gets a position left of or above R when aligned right, to the
// bottom or centred. For R = (0, 0, 200, 100) and an image of 50 x 20, mode 8 gives (75, 40, 50,
// 20).
bool PlaceBackgroundLayer(int mode, const Rect& R, int w, int h, Rect& d)
{
    d = Rect{R.X, R.Y, w, h};
    int right = R.X + R.Width - w;
    int bottom = R.Y + R.Height - h;
    switch (mode) {
    case 0:
        break;
    case 1:
        d.X = right;
        break;
    case 2:
        d.Y = bottom;
        break;
    case 3:
        d.X = right, d.Y = bottom;
        break;
    case 4:
        d.Y = R.Y + (R.Height - h) / 2;
        break;
    case 5:
        d.X = right, d.Y = R.Y + (R.Height - h) / 2;
        break;
    case 6:
        d.X = R.X + (R.Width - w) / 2;
        break;
    case 7:
        d.X = R.X + (R.Width - w) / 2, d.Y = bottom;
        break;
    case 8:
        d.X = R.X + (R.Width - w) / 2, d.Y = R.Y + (R.Height - h) / 2;
        break;
    case 9:
    case 14:
        d = R;
        break;
    case 10:
        d.Height = R.Height;
        break;
    case 11:
        d.X = right, d.Height = R.Height;
        break;
    case 12:
        d.Width = R.Width;
        break;
    case 13:
        d.Y = bottom, d.Width = R.Width;
        break;
    case 15:
    case 16:
        d.Height = R.Height;
        // Full height with the width in proportion: 50 x 20 in a height of 100 becomes 250 wide,
        // which may exceed R. Mode 16 then needs the new width to align the image right, so it
        // sets X last.
        d.Width = h ? roundHalfUp(double(R.Height) * w / h) : 0;
        if (mode == 16)
            d.X = R.X + R.Width - d.Width;
        break;
    case 17:
    case 18:
        d.Width = R.Width;
        // Full width with the height in proportion: 50 x 20 has the ratio 2.5, so a width of 200
        // gives a height of 80. The test for zero keeps both divisions defined.
        d.Height = w && h ? roundHalfUp(R.Width / (double(w) / h)) : 0;
        if (mode == 18)
            d.Y = R.Y + R.Height - d.Height;
        break;
    case 19:
        // The rectangle goes in holding the image's own size and comes back as the fitted one.
        AspectFitGdiPlusRect(R, d, 1, 0);
        break;
    default:
        return false;
    }
    return true;
}

// Builds the same triangle twice, with columns of three, two and one dots that step 4 pixels away
// from the corner. In a 100 x 100 area at the origin the light dots start at (97, 97) and the dark
// ones at (96, 96). Right to left the triangle is mirrored into the left corner, with light
// columns at x 2, 6 and 10.
std::vector<Point> SizeGripDots(const Rect& R, bool rtl)
{
    std::vector<Point> dots;
    int d = rtl ? -1 : 1;
    for (int shade = 0; shade < 2; ++shade) {
        int y0 = R.GetBottom() - 3 - shade;
        int x0 = rtl ? R.GetLeft() + 2 - shade : R.GetRight() - 3 - shade;
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3 - column; ++row)
                dots.push_back(Point{x0 - 4 * d * column, y0 - 4 * row});
    }
    return dots;
}

// Own layers in modes 15 to 19 count with the height they are stretched to, all others with the
// image's own height. In a client 400 wide, an own 200 x 50 image in mode 17 counts 400 / 4 = 100.
int BannerLayerHeight(const DlgBackgroundLayer& layer, int w, int h, bool own, int cw, int ch)
{
    if (own && w > 0 && h > 0) {
        switch (layer.m_mode) {
        case 15:
        case 16:
            return ch;
        case 17:
        case 18:
            return roundHalfUp(cw / (double(w) / h));
        case 19: {
            Rect fit{0, 0, w, h};
            AspectFitGdiPlusRect(Rect{0, 0, cw, ch}, fit, 1, 0);
            return fit.Height;
        }
        }
    }
    return h;
}

CVrxDlgBackgroundMgr::CVrxDlgBackgroundMgr(CWnd* window, BOOL sizeGrip) : m_sizeGrip(sizeGrip != FALSE), m_window(window)
{
    m_info.m_owner = this;
}

CVrxDlgBackgroundMgr::~CVrxDlgBackgroundMgr()
{
    // The cast selects the overload for a window handle, since a bare nullptr would fit the CWnd
    // pointer as well. The CWnd object must outlive this destructor, because DropBitmaps below
    // still asks it whether its window exists.
    HookWindow(static_cast<HWND>(nullptr));
    m_info.m_owner = nullptr;
    DropBitmaps();
}

// The styles are read once here, so a later style change does not reach the grip or its side. The
// size is taken before hooking, so that the first WM_SIZE is compared with a real size.
void CVrxDlgBackgroundMgr::Attach(bool isForm)
{
    DWORD ex = m_window->GetExStyle();
    m_rightToLeft = (ex & (WS_EX_LAYOUTRTL | WS_EX_RTLREADING)) != 0;
    m_resizeable = (m_window->GetStyle() & WS_THICKFRAME) != 0 || isForm;
    m_size = ClientSize();
    HookWindow(m_window);
}

LRESULT CVrxDlgBackgroundMgr::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // A message the caption consumes ends here and reaches neither the size check nor the base
    // class.
    if (m_caption && m_caption->HandleMessage(message, wParam, lParam, &result))
        return result;
    if (message == WM_SIZE) {
        // The same size again (a relayout asked for) keeps the drawing, but
        // for a window that shows its parent's background, which may have
        // moved under it.
        SIZE size = ClientSize();
        if (size.cx != m_size.cx || size.cy != m_size.cy || m_info.m_fillMode == 2)
            ResetCache();
        m_size = size;
    }
    return CVRXSubclassWnd::WindowProc(message, wParam, lParam);
}

SIZE CVrxDlgBackgroundMgr::ClientSize() const
{
    RECT client{0, 0, 0, 0};
    if (m_window)
        m_window->GetClientRect(&client);
    return SIZE{RectWidth(client), RectHeight(client)};
}

void CVrxDlgBackgroundMgr::ResetCache()
{
    // The count goes up even when nothing is cached, as others compare it to learn whether their
    // copies are stale.
    ++m_lookVersion;
    ReleaseCache();
    if (m_window && m_window->IsWindow())
        m_window->Invalidate(TRUE);
}

void CVrxDlgBackgroundMgr::DropBitmaps()
{
    m_ownBitmaps.clear();
    m_globalBitmaps.clear();
    ResetCache();
}

bool CVrxDlgBackgroundMgr::LoadLayerBitmaps()
{
    auto load = [](const DlgBackgroundInfo& info, std::vector<std::unique_ptr<ResBitmap>>& list) {
        // One entry is made for each layer, also for an image that fails to load, which keeps the
        // indexes in step; DrawLayer skips the empty ones.
        if (!list.empty())
            return;
        for (const DlgBackgroundLayer& layer : info.m_layers)
            list.push_back(std::make_unique<ResBitmap>(nullptr, static_cast<UINT>(layer.m_id), layer.m_type));
    };
    load(CVRXVisualManager::GetInstance().GlobalBackground(), m_globalBitmaps);
    load(m_info, m_ownBitmaps);
    return true;
}

bool CVrxDlgBackgroundMgr::CallHook(DrawHook hook, Graphics& graphics, const Rect& R)
{
    // True means that the built-in drawing of the stage goes ahead. That is also the answer
    // without a context or a hook, so a hook set without m_hookContext is not called.
    return !m_hookContext || !hook || hook(m_hookContext, &graphics, R);
}

void CVrxDlgBackgroundMgr::DrawLayer(Graphics& graphics, const Rect& R, const DlgBackgroundLayer& layer,
                                     const Bitmap& bitmap)
{
    if (bitmap.IsEmpty())
        return;
    INT w = static_cast<INT>(bitmap.GetWidth());
    INT h = static_cast<INT>(bitmap.GetHeight());
    Rect dest;
    if (!PlaceBackgroundLayer(layer.m_mode, R, w, h, dest))
        return;
    dest.X += layer.m_x;
    dest.Y += layer.m_y;
    ImageAttributes attributes;
    // The same colour as lower and upper bound makes exactly that one colour transparent.
    if (layer.m_colorKey != 0x00FFFFFF)
        attributes.SetColorKey(Color(layer.m_colorKey), Color(layer.m_colorKey));
    // From mode 9 on the image is stretched, and filtering at its edges reads beyond them. Tiling
    // supplies image pixels there instead of transparent ones, which would fade the border.
    if (layer.m_mode >= 9)
        attributes.SetWrapMode(WrapModeTile);
    graphics.DrawImage(&bitmap, dest, 0, 0, w, h, &attributes);
}

void CVrxDlgBackgroundMgr::DrawGrip(Graphics& graphics, const Rect& R)
{
    const DlgBackgroundInfo& info = m_info.m_ownGripColors ? m_info : CVRXVisualManager::GetInstance().GlobalBackground();
    SolidBrush light{Color(info.m_gripLight)};
    SolidBrush dark{Color(info.m_gripDark)};
    std::vector<Point> dots = SizeGripDots(R, m_rightToLeft);
    // The first half of the dots is light. The dark ones come later and cover one pixel of their
    // light neighbour, so the light shows as an edge.
    for (std::size_t i = 0; i < dots.size(); ++i)
        graphics.FillRectangle(i < dots.size() / 2 ? &light : &dark, dots[i].X, dots[i].Y, 2, 2);
}

void CVrxDlgBackgroundMgr::Draw(Graphics& graphics, const Rect& R)
{
    // The parent's background replaces everything: no layers, rectangles, hooks or grip follow.
    if (m_info.m_fillMode == 2) {
        CUxTheme::DrawParentBackground(m_window ? m_window->m_hWnd : nullptr, graphics, R);
        return;
    }
    LoadLayerBitmaps();
    const DlgBackgroundInfo& global = CVRXVisualManager::GetInstance().GlobalBackground();
    // The fill comes whole from one info, own or global, while the layers below may come from
    // both.
    const DlgBackgroundInfo& fill = m_info.m_enabled ? m_info : global;
    if (CallHook(m_fillHook, graphics, R)) {
        if (fill.m_fillMode == 0) {
            SolidBrush brush{Color(fill.m_color1)};
            graphics.FillRectangle(&brush, R);
        } else if (fill.m_fillMode == 1) {
            LinearGradientBrush brush(R, Color(fill.m_color1), Color(fill.m_color2),
                                      static_cast<LinearGradientMode>(std::max(fill.m_direction, 0)));
            graphics.FillRectangle(&brush, R);
        }
    }
    if (CallHook(m_layersHook, graphics, R)) {
        if (m_info.m_drawGlobalLayers)
            for (std::size_t i = 0; i < global.m_layers.size() && i < m_globalBitmaps.size(); ++i) {
                int id = global.m_layers[i].m_id;
                // An own layer with the same resource id takes the place of the global one, so a
                // window can move or restyle a shared image.
                bool replaced = std::any_of(m_info.m_layers.begin(), m_info.m_layers.end(),
                                            [id](const DlgBackgroundLayer& l) { return l.m_id == id; });
                if (!replaced)
                    DrawLayer(graphics, R, global.m_layers[i], *m_globalBitmaps[i]);
            }
        for (std::size_t i = 0; i < m_info.m_layers.size() && i < m_ownBitmaps.size(); ++i)
            DrawLayer(graphics, R, m_info.m_layers[i], *m_ownBitmaps[i]);
    }
    for (const DlgBackgroundRect& r : m_info.m_rects) {
        SolidBrush brush{Color(r.color)};
        graphics.FillRectangle(&brush, r.x, r.y, r.width, r.height);
    }
    // The end hook is called before the grip's conditions are tested, so it runs for windows
    // without a grip too.
    bool grip = CallHook(m_endHook, graphics, R);
    if (m_resizeable && m_sizeGrip && grip)
        DrawGrip(graphics, R);
}

void CVrxDlgBackgroundMgr::Paint(HDC hdc)
{
    if (!m_window || !hdc)
        return;
    RECT client;
    m_window->GetClientRect(&client);
    // GDI+ cannot make a bitmap without width or height.
    if (RectWidth(client) <= 0 || RectHeight(client) <= 0)
        return;
    Graphics target(hdc);
    // Drawn into a bitmap that goes once it is made ready for the window.
    auto build = [&] {
        Bitmap drawn(RectWidth(client), RectHeight(client));
        {
            // The inner block ends the Graphics before the bitmap is read for the cached copy.
            Graphics g(&drawn);
            int strip = m_caption ? m_caption->GetCaptionHeight() : 0;
            // With a strip of 24 in a 400 x 300 client the background covers (0, 24, 400, 276), so
            // layers aligned to the top start under the caption.
            Draw(g, Rect{0, strip, RectWidth(client), RectHeight(client) - strip});
        }
        m_cached = std::make_unique<CachedBitmap>(&drawn, &target);
    };
    if (!m_cached)
        build();
    // A cached bitmap is tied to the display's format, and drawing it fails once that has changed;
    // one rebuild for the present target puts this right.
    if (target.DrawCachedBitmap(m_cached.get(), 0, 0) != Ok) {
        build();
        target.DrawCachedBitmap(m_cached.get(), 0, 0);
    }
    // The caption is painted afresh over the cached drawing, so a new title or button state needs
    // no ResetCache.
    if (m_caption)
        m_caption->PaintCaption(hdc);
}

// Gives the height of the tallest banner among the layers at the top edge, and through yOffset
// that layer's vertical offset, which is not part of the height. Among equal heights the earlier
// layer wins within a list, and the own list wins over the global one.
int CVrxDlgBackgroundMgr::GetBannerHeight(int* yOffset)
{
    LoadLayerBitmaps();
    RECT client{0, 0, 0, 0};
    if (m_window)
        m_window->GetClientRect(&client);
    auto banner = [&](const DlgBackgroundInfo& info, const std::vector<std::unique_ptr<ResBitmap>>& bitmaps,
                      bool own, int& offset) {
        int best = 0;
        for (std::size_t i = 0; i < info.m_layers.size() && i < bitmaps.size(); ++i) {
            const DlgBackgroundLayer& layer = info.m_layers[i];
            bool top = layer.m_mode == 0 || layer.m_mode == 1 || layer.m_mode == 6 || layer.m_mode == 12 ||
                       layer.m_mode == 17;
            if (!top || !(layer.m_banner || info.m_allTopLayersAreBanners))
                continue;
            int h = BannerLayerHeight(layer, static_cast<int>(bitmaps[i]->GetWidth()),
                                      static_cast<int>(bitmaps[i]->GetHeight()), own, RectWidth(client),
                                      RectHeight(client));
            if (h > best)
                best = h, offset = layer.m_y;
        }
        return best;
    };
    int globalOffset = 0, ownOffset = 0;
    int global = banner(CVRXVisualManager::GetInstance().GlobalBackground(), m_globalBitmaps, false, globalOffset);
    int own = banner(m_info, m_ownBitmaps, true, ownOffset);
    if (yOffset)
        *yOffset = own >= global ? ownOffset : globalOffset;
    return std::max(own, global);
}
