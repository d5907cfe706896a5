#include "vrx/controls/VrxMediaLevelCtrl.h"

#include "platform/ui/Gdi.h"
#include "platform/ui/SysColors.h"
#include "platform/win/StringTable.h"
#include "vrx/UxTheme.h"
#include "vrx/controls/VRXControlResources.h"
#include "vrx/controls/VRXWindowFont.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr CVrxMediaLevelCtrl::Scale kScales[] = {
    {650, 860, 900, 20, false},
    {4370, 4370, 4500, 100, true},
    {7910, 7910, 8150, 200, true},
};

std::string tickLabel(const CVrxMediaLevelCtrl::Scale& scale, int value)
{
    char text[64];
    std::string format = LoadStringResource(scale.gigabytes ? 30304 : 30305);
    if (scale.gigabytes)
        std::snprintf(text, sizeof text, format.c_str(), value * 0.001);
    else
        std::snprintf(text, sizeof text, format.c_str(), value);
    return text;
}


// Where a label starts, by its alignment at x.
int labelLeft(int x, int width, UINT align)
{
    return align == TA_LEFT ? x : align == TA_RIGHT ? x - width : x - width / 2;
}

} // namespace

void CVrxMediaLevelCtrl::RegisterClass()
{
    RegisterWindowClass(kClassName, &::DefWindowProc);
}

const CVrxMediaLevelCtrl::Scale& CVrxMediaLevelCtrl::ScaleOf(int mediaType)
{
    return kScales[mediaType == DVD || mediaType == DVD_DL ? mediaType : CD];
}

void CVrxMediaLevelCtrl::SetLevel(int megabytes, BOOL redraw)
{
    m_nLevel = megabytes;
    Changed(redraw);
}

void CVrxMediaLevelCtrl::SetMediaType(int type, BOOL redraw)
{
    m_nMediaType = type;
    Changed(redraw);
}

void CVrxMediaLevelCtrl::Changed(BOOL redraw)
{
    m_bOverfull = m_nLevel > ScaleOf(m_nMediaType).secondThreshold;
    if (redraw && IsWindow()) {
        Invalidate();
        UpdateWindow();
    }
}

CVrxMediaLevelCtrl::Layout CVrxMediaLevelCtrl::ComputeLayout(int width, int height, int textHeight) const
{
    const Scale& s = ScaleOf(m_nMediaType);
    Layout out;
    out.labels = textHeight + 4 < height;
    out.bandBottom = out.labels ? height - textHeight : height;
    double perMb = double(width) / s.end;
    double used = std::min(double(width), perMb * m_nLevel);
    int t = static_cast<int>(s.firstThreshold * perMb);
    int o = static_cast<int>(s.secondThreshold * perMb);
    out.bands = {{0, t, m_crFree[0]}, {t, o, m_crFree[1]}, {o, width, m_crFree[2]}};
    if (m_nLevel != 0) {
        if (m_nLevel <= s.firstThreshold) {
            out.bands.push_back({0, static_cast<int>(used), m_crUsed[0]});
        } else if (m_nLevel <= s.secondThreshold) {
            out.bands.push_back({0, t, m_crUsed[0]});
            out.bands.push_back({t, t + static_cast<int>(used - t), m_crUsed[1]});
        } else {
            out.bands.push_back({0, t, m_crUsed[0]});
            out.bands.push_back({t, o, m_crUsed[1]});
            out.bands.push_back({o, o + static_cast<int>(used - o), m_crUsed[2]});
        }
    }
    out.ticks = ComputeTicks(s, width, out.bandBottom, out.labels);
    return out;
}

std::vector<CVrxMediaLevelCtrl::Tick> CVrxMediaLevelCtrl::ComputeTicks(const Scale& s, int width, int bandBottom,
                                                                       bool labels) const
{
    std::vector<Tick> ticks;
    int n = s.end / s.tickStep;
    double spacing = double(width) / n;
    double x = 0;
    for (int i = 0; i <= n; ++i, x += spacing) {
        int at = static_cast<int>(x);
        if (i % 5) {
            ticks.push_back({{at, at}, 1, 2, bandBottom - 2, "", TA_CENTER});
            continue;
        }
        Tick major{{at, at + 1}, 2, 0, bandBottom, "", i == 0 ? TA_LEFT : i == n ? TA_RIGHT : TA_CENTER};
        if (i == n)
            major.x[0] = at - 1, major.x[1] = at - 2;
        if (labels)
            major.label = tickLabel(s, i * s.tickStep);
        ticks.push_back(major);
    }
    return ticks;
}

void CVrxMediaLevelCtrl::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    int w = RectWidth(client), h = RectHeight(client);
    if (hdc && w > 0 && h > 0) {
        MemoryDC parent(w, h);
        CUxTheme::DrawParentBackground(m_hWnd, parent.GetHDC(), nullptr);
        std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
        parent.ReadPixels(pixels.data());
        PixelLayer layer;
        layer.Assign(w, h, pixels.data());
        LOGFONT font = GetWindowLogFont(m_hWnd);
        Layout layout = ComputeLayout(w, h, PixelLayer::MeasureText("Gy", font).cy);
        for (const Band& b : layout.bands)
            layer.FillRect(RECT{b.left, 0, b.right, layout.bandBottom}, b.colour);
        COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
        // A label that would touch the one before it is left out.
        constexpr int kLabelGap = 6;
        int lastRight = -kLabelGap;
        for (const Tick& t : layout.ticks) {
            for (int i = 0; i < t.lines; ++i)
                layer.Line(POINT{t.x[i], t.top}, POINT{t.x[i], t.bottom}, ink);
            if (t.label.empty())
                continue;
            int width = PixelLayer::MeasureText(t.label, font).cx;
            int left = labelLeft(t.x[0], width, t.align);
            if (left < lastRight + kLabelGap)
                continue;
            layer.TextOut(t.x[0], layout.bandBottom, t.label, font, t.align | TA_TOP, ink);
            lastRight = left + width;
        }
        DrawPixelLayer(hdc, 0, 0, layer);
    }
    EndPaint(m_hWnd, &ps);
}

BOOL CVrxMediaLevelCtrl::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_PAINT)
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    OnPaint();
    if (result)
        *result = 0;
    return TRUE;
}
