// The painted background of dialogs and forms: a solid, gradient or parent
// fill, image layers placed by one of twenty modes, solid rectangles and a
// size grip, drawn once into a cached bitmap and blitted on every paint.
#pragma once

#include "platform/gdiplus/Graphics.h"
#include "platform/gdiplus/ResBitmap.h"
#include "vrx/VRXSubclassWnd.h"

#include <memory>
#include <vector>

class CVrxDlgBackgroundMgr;
class CVrxBmpCaptionMgr;
struct DlgBackgroundInfo;

struct DlgBackgroundLayer {
    int m_id = 0;
    const char* m_type = "PNG";
    int m_mode = 14;
    int m_x = 0;
    int m_y = 0;
    Gdiplus::ARGB m_colorKey = 0xFFFF00FF; // 0x00FFFFFF: no key
    DlgBackgroundInfo* m_owner = nullptr;
    BYTE m_banner = 1;
};

struct DlgBackgroundRect {
    int x, y, width, height;
    Gdiplus::ARGB color;
};

struct DlgBackgroundInfo {
    DlgBackgroundInfo();
    void SetSolidColor(COLORREF colour);
    void SetGradient(COLORREF start, COLORREF end, int direction);
    // Colour 1 as COLORREF for solid and gradient fills, -1 for the parent's.
    COLORREF GetBackgroundColor() const;
    void AddPngLayer(int id, int mode, int x, int y, BYTE banner, Gdiplus::ARGB colorKey);
    void AddBitmapLayer(int id, int mode, int x, int y, BYTE banner, Gdiplus::ARGB colorKey);
    void AddRect(const DlgBackgroundRect& rect);

    BYTE m_enabled = 0;
    BYTE m_ownGripColors = 0;
    BYTE m_drawGlobalLayers = 1;
    int m_fillMode = 0; // 0 solid, 1 gradient, 2 parent background
    int m_direction = -1;
    Gdiplus::ARGB m_color1;
    Gdiplus::ARGB m_color2 = 0x00FFFFFF;
    std::vector<DlgBackgroundLayer> m_layers;
    std::vector<DlgBackgroundRect> m_rects;
    Gdiplus::ARGB m_gripLight = 0xFFFFFFFF;
    Gdiplus::ARGB m_gripDark = 0xFFB8B4A3;
    CVrxDlgBackgroundMgr* m_owner = nullptr;
    BYTE m_allTopLayersAreBanners = 0;

private:
    void AddLayer(int id, const char* type, int mode, int x, int y, BYTE banner, Gdiplus::ARGB colorKey);
    void Changed();
};

// Where a layer of w x h pixels lands in R by its placement mode (offsets
// not yet added); false for a mode outside 0-19.
bool PlaceBackgroundLayer(int mode, const Gdiplus::Rect& R, int w, int h, Gdiplus::Rect& dest);
// The twelve 2 x 2 dots of the size grip: six light, then six dark.
std::vector<Gdiplus::Point> SizeGripDots(const Gdiplus::Rect& R, bool rightToLeft);
// Height a layer of w x h pixels counts for the banner, in a client of the
// given size (own layers of the stretching modes take the client's measure).
int BannerLayerHeight(const DlgBackgroundLayer& layer, int w, int h, bool ownLayer, int clientWidth,
                      int clientHeight);

class CVrxDlgBackgroundMgr : public CVRXSubclassWnd {
public:
    using DrawHook = bool (*)(void* context, Gdiplus::Graphics* graphics, const Gdiplus::Rect& rect);

    CVrxDlgBackgroundMgr(CWnd* window, BOOL sizeGrip);
    ~CVrxDlgBackgroundMgr() override;

    void Attach(bool isForm);
    void Paint(HDC hdc);
    // Draws the whole background into graphics over R.
    void Draw(Gdiplus::Graphics& graphics, const Gdiplus::Rect& R);
    int GetBannerHeight(int* yOffset);
    // Drops the drawn background: the look or the size changed.
    void ResetCache();
    // Drops the drawn background of a window that is not shown (a form
    // another one stands in for), which keeps megabytes of pixels; the next
    // paint draws it again.
    void ReleaseCache() { m_cached.reset(); }
    // Counts the changes ResetCache saw: what was drawn from the background
    // at one count is stale at another.
    unsigned LookVersion() const { return m_lookVersion; }
    void DropBitmaps();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    DlgBackgroundInfo m_info;
    DrawHook m_fillHook = nullptr;
    DrawHook m_layersHook = nullptr;
    DrawHook m_endHook = nullptr;
    void* m_hookContext = nullptr;
    // The window's bitmap caption: it sees every message first and paints
    // its strip over the background, which starts below the strip.
    CVrxBmpCaptionMgr* m_caption = nullptr;
    bool m_resizeable = false;
    bool m_sizeGrip;
    bool m_rightToLeft = false;

private:
    bool LoadLayerBitmaps();
    SIZE ClientSize() const;
    void DrawLayer(Gdiplus::Graphics& graphics, const Gdiplus::Rect& R, const DlgBackgroundLayer& layer,
                   const Gdiplus::Bitmap& bitmap);
    void DrawGrip(Gdiplus::Graphics& graphics, const Gdiplus::Rect& R);
    bool CallHook(DrawHook hook, Gdiplus::Graphics& graphics, const Gdiplus::Rect& R);

    CWnd* m_window;
    std::vector<std::unique_ptr<Gdiplus::ResBitmap>> m_globalBitmaps;
    std::vector<std::unique_ptr<Gdiplus::ResBitmap>> m_ownBitmaps;
    // The background as drawn at the window's size, ready to be put on it.
    std::unique_ptr<Gdiplus::CachedBitmap> m_cached;
    unsigned m_lookVersion = 0;
    SIZE m_size{-1, -1};
};
