/*
 * Draws a gauge of used megabytes against the capacity of a disc type. The setters store the level
 * or the type and go through Changed, which refreshes the overfull flag and, if asked, repaints at
 * once. For a paint, ComputeLayout turns this state and the client size into bands and ticks,
 * PlaceLabels settles where the tick labels go, and OnPaint draws both into an off-screen layer
 * that it copies to the window. The layout steps need no window.
 */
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

// Rows stand in the order of MediaType, because ScaleOf uses the type as the index. Both DVD rows
// have equal thresholds, so their yellow band is empty and a level passes straight from green to
// red.
constexpr CVrxMediaLevelCtrl::Scale kScales[] = {
    {650, 860, 900, 20, false},
    {4370, 4370, 4500, 100, true},
    {7910, 7910, 8150, 200, true},
};

std::string tickLabel(const CVrxMediaLevelCtrl::Scale& scale, int value)
{
    char text[64];
    // Gigabytes go in as a double (4500 as 4.5) and megabytes as an int, so the conversion in each
    // string resource has to match.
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
    // The comparison is strict: a CD at 860 MB is not overfull, at 861 it is.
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
    // A CD scale on 450 pixels gives 0.5 pixel per megabyte, so t is 325 and o is 430. Level 700
    // gives used 350: green from 0 to 325, yellow from 325 to 350. The cap at width keeps a level
    // beyond the scale's end inside the client.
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
    // A CD gives 900 / 20 = 45 steps, with a major tick every fifth, that is every 100 MB. The
    // step count of each scale divides by 5, which makes the last tick a major one.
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
        // The last tick lies at the right edge, so its two lines move inwards to stay visible.
        if (i == n)
            major.x[0] = at - 1, major.x[1] = at - 2;
        if (labels)
            major.label = tickLabel(s, i * s.tickStep);
        ticks.push_back(major);
    }
    return ticks;
}

std::vector<int> CVrxMediaLevelCtrl::PlaceLabels(const std::vector<Tick>& ticks, const std::vector<int>& widths)
{
    constexpr int kLabelGap = 6;
    std::vector<std::size_t> labelled;
    for (std::size_t i = 0; i < ticks.size(); ++i)
        if (!ticks[i].label.empty())
            labelled.push_back(i);
    std::vector<int> lefts(ticks.size(), -1);
    if (labelled.empty())
        return lefts;
    for (std::size_t i : labelled)
        lefts[i] = labelLeft(ticks[i].x[0], widths[i], ticks[i].align);
    // The first and last labels stay put and those between give way. For labels 30, 40 and 40 wide
    // at ticks 0, 40 and 149, the middle one starts at 20 and the first pass moves it to 36; the
    // second leaves it, as its limit is 109 - 6 - 40 = 63.
    const std::size_t last = labelled.size() - 1;
    // Away from the label before, then from the one after.
    for (std::size_t k = 1; k < last; ++k)
        lefts[labelled[k]] = std::max(lefts[labelled[k]], lefts[labelled[k - 1]] + widths[labelled[k - 1]] + kLabelGap);
    for (std::size_t k = last; k-- > 1;)
        lefts[labelled[k]] = std::min(lefts[labelled[k]], lefts[labelled[k + 1]] - kLabelGap - widths[labelled[k]]);
    // Where space is short the second pass undoes the first, so each inner label is checked again,
    // against the last one kept. With the same widths at ticks 0, 50 and 99 the middle label ends
    // up at 13, below the 36 it needs, and is dropped.
    int keptRight = lefts[labelled[0]] + widths[labelled[0]];
    for (std::size_t k = 1; k < last; ++k) {
        const std::size_t i = labelled[k];
        const int x = ticks[i].x[0];
        const bool room = lefts[i] >= keptRight + kLabelGap && lefts[i] <= x && lefts[i] + widths[i] >= x &&
                          lefts[i] + widths[i] + kLabelGap <= lefts[labelled[last]];
        if (room)
            keptRight = lefts[i] + widths[i];
        else
            lefts[i] = -1;
    }
    return lefts;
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
        // The parent's background goes in first, because the bands do not fill the strip below
        // them that holds the labels.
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
        std::vector<int> widths;
        for (const Tick& t : layout.ticks)
            widths.push_back(t.label.empty() ? 0 : PixelLayer::MeasureText(t.label, font).cx);
        const std::vector<int> lefts = PlaceLabels(layout.ticks, widths);
        for (std::size_t i = 0; i < layout.ticks.size(); ++i) {
            const Tick& t = layout.ticks[i];
            for (int line = 0; line < t.lines; ++line)
                layer.Line(POINT{t.x[line], t.top}, POINT{t.x[line], t.bottom}, ink);
            if (lefts[i] >= 0)
                layer.TextOut(lefts[i], layout.bandBottom, t.label, font, TA_LEFT | TA_TOP, ink);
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
