/*
 * Draws a scrolling chart of several series from two off-screen layers, one for frame, grid and
 * labels, one for the curves, which OnPaint combines. AddSample scrolls the curve layer and draws
 * just the newest segment. A change of size, scale or text goes through Rebuild, which redraws the
 * grid layer and starts a timer; when it fires, Replay draws the curves again from the stored
 * samples. Until then new samples still reach the layer and the store but cause no repaint of
 * their own.
 */
#include "vrx/controls/VRXChartWnd.h"

#include "vrx/VRXFontTool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr COLORREF kSeriesColours[] = {0x0000FF, 0xC0C0FF, 0x00FFFF, 0x00A0FF, 0x0060A0, 0x00FF00, 0x00A000, 0xFF0000,
                                       0xFFA000, 0xFFFF00, 0xA0A000, 0xFFC0C0, 0xFF00FF, 0xA000A0, 0xFFFFFF};

// The default font at 10 points, weight 300, turned by the angle.
LOGFONT chartFont(LONG angle)
{
    // The holder is kept between calls; the font made from it lives only long enough to copy its
    // LOGFONT. If creation fails, the result is zeroed apart from the angle.
    static VRXDefaultFont holder;
    LOGFONT lf{};
    CVRXFontTool::InitDefaultFont(holder);
    CFont* font = nullptr;
    if (SUCCEEDED(CVRXFontTool::CreatePointFont(holder, &font, 10, 300, angle)))
        font->GetLogFont(&lf);
    delete font;
    lf.lfEscapement = lf.lfOrientation = angle;
    return lf;
}

} // namespace

CVRXChartWnd::CVRXChartWnd(int seriesCount) : m_series(static_cast<std::size_t>(std::max(seriesCount, 0)))
{
    // The table has 15 colours; series beyond them are white.
    for (std::size_t i = 0; i < m_series.size(); ++i)
        m_series[i].colour = i < std::size(kSeriesColours) ? kSeriesColours[i] : 0xFFFFFF;
}

void CVRXChartWnd::RegisterClass()
{
    RegisterWindowClass(kClassName, &::DefWindowProc);
}

BOOL CVRXChartWnd::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CreateEx(kStaticEdge, kClassName, "", style, rect, parent, id))
        return FALSE;
    RECT client;
    GetClientRect(&client);
    // Messages during CreateEx may already have brought the size. OnSize ignores an unchanged
    // size, so Rebuild is then called directly to start the replay timer for the finished window.
    if (m_lastSize.cx == 0 && m_lastSize.cy == 0)
        OnSize(RectWidth(client), RectHeight(client));
    else
        Rebuild(true);
    m_created = true;
    return TRUE;
}

void CVRXChartWnd::UpdateFactors()
{
    // Pixels per unit of value: a plot 200 high with a range of 50 gives 4. An empty range gives 0
    // instead of a division by zero.
    for (Series& s : m_series)
        s.factor = s.range != 0 ? m_plotHeight / s.range : 0;
}

void CVRXChartWnd::SetSeriesRange(double lower, double upper, int series)
{
    if (series < 0 || series >= static_cast<int>(m_series.size()))
        return;
    Series& s = m_series[static_cast<std::size_t>(series)];
    s.lower = lower;
    s.upper = upper;
    s.range = upper - lower;
    UpdateFactors();
    Rebuild(true);
}

void CVRXChartWnd::SetCaption(const std::string& text)
{
    m_caption = text;
    // The caption lives in the grid layer, so the curves need not be cleared.
    Rebuild(false);
}

void CVRXChartWnd::SetUnitTexts(const std::string& unit, const std::string& bottom, const std::string& top)
{
    m_unitText = unit;
    m_bottomLabel = bottom;
    m_topLabel = top;
    Rebuild(true);
}

void CVRXChartWnd::SetGridColor(COLORREF colour)
{
    m_crGrid = colour;
    Rebuild(true);
}

void CVRXChartWnd::SetSeriesColor(int series, COLORREF colour)
{
    // No rebuild here: segments already drawn keep their old colour until the next replay.
    if (series >= 0 && series < static_cast<int>(m_series.size()))
        m_series[static_cast<std::size_t>(series)].colour = colour;
}

void CVRXChartWnd::SetBackColor(COLORREF colour)
{
    m_crBack = colour;
    Rebuild(true);
}

void CVRXChartWnd::OnSize(int cx, int cy)
{
    if ((cx == 0 && cy == 0) || (cx == m_lastSize.cx && cy == m_lastSize.cy))
        return;
    m_lastSize = SIZE{cx, cy};
    m_client = RECT{0, 0, cx, cy};
    // A client of 400 x 200 gives right 390, bottom 175 and height 165. The left edge and width
    // set here are provisional, as Rebuild moves the left edge to 60, leaving a width of 330. The
    // height must be set before UpdateFactors uses it.
    m_plotTop = 10;
    m_plotRight = m_client.right - 10;
    m_plotBottom = m_client.bottom - 25;
    m_plotLeft = 20;
    m_plotHeight = m_client.bottom - 35;
    m_plotWidth = m_client.right - 30;
    UpdateFactors();
    m_grid.Create(cx, cy, m_crBack);
    m_plot.Create(cx, cy, m_crBack);
    Rebuild(true);
}

std::string CVRXChartWnd::Number(double value) const
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*lf", m_nDecimals, value);
    return text;
}

std::vector<std::string> CVRXChartWnd::AxisLabels() const
{
    // The scale shown is that of the first series; the top and bottom numbers give way to texts
    // set by SetUnitTexts. DrawLabels relies on the order of the four entries.
    double upper = m_series.empty() ? 0 : m_series[0].upper;
    double lower = m_series.empty() ? 0 : m_series[0].lower;
    return {m_topLabel.empty() ? Number(upper) : m_topLabel, Number(upper * 0.5),
            m_bottomLabel.empty() ? Number(lower) : m_bottomLabel, m_caption};
}

void CVRXChartWnd::DrawFrameAndGrid()
{
    m_grid.FillRect(m_client, m_crBack);
    POINT frame[] = {{m_plotLeft, m_plotTop}, {m_plotRight + 1, m_plotTop}, {m_plotRight + 1, m_plotBottom + 1},
                     {m_plotLeft, m_plotBottom + 1}, {m_plotLeft, m_plotTop}};
    for (int i = 0; i < 4; ++i)
        m_grid.Line(frame[i], frame[i + 1], m_crGrid);
    for (int i = 1; i <= m_nGridLines; ++i) {
        // Multiplying before dividing keeps rounding from adding up: top 10, bottom 175 and three
        // lines give rows 51, 92 and 133. Each line is dotted, one pixel in four.
        int y = (m_plotBottom - m_plotTop) * i / (m_nGridLines + 1) + m_plotTop;
        for (int x = m_plotLeft; x < m_plotRight; x += 4)
            m_grid.SetPixel(x, y, m_crGrid);
    }
}

void CVRXChartWnd::DrawLabels()
{
    LOGFONT flat = chartFont(0);
    std::vector<std::string> labels = AxisLabels();
    m_grid.TextOut(m_plotLeft - 4, m_plotTop - 7, labels[0], flat, TA_RIGHT, m_crGrid);
    m_grid.TextOut(m_plotLeft - 2, (m_plotTop + m_plotBottom) / 2 - 7, labels[1], flat, TA_RIGHT, m_crGrid);
    m_grid.TextOut(m_plotLeft - 4, m_plotBottom, labels[2], flat, TA_RIGHT | TA_BASELINE, m_crGrid);
    m_grid.TextOut((m_plotLeft + m_plotRight) / 2, m_plotBottom + 4, labels[3], flat, TA_CENTER, m_crGrid);
    // Font angles count tenths of a degree, so 900 turns the unit text to run upwards in the left
    // margin.
    LOGFONT vertical = chartFont(900);
    int half = PixelLayer::MeasureText(m_unitText, vertical).cy / 2;
    m_grid.TextOut((m_client.left + m_plotLeft + 4) / 2 - half, (m_plotTop + m_plotBottom) / 2 - half, m_unitText,
                   vertical, TA_CENTER | TA_BASELINE, m_crGrid);
}

void CVRXChartWnd::Rebuild(bool clear)
{
    if (m_grid.IsEmpty() && RectWidth(m_client) > 0)
        m_grid.Create(RectWidth(m_client), RectHeight(m_client), m_crBack);
    m_plotLeft = m_client.left + 60;
    m_plotWidth = m_plotRight - m_plotLeft;
    if (!m_grid.IsEmpty()) {
        DrawFrameAndGrid();
        DrawLabels();
    }
    if (m_plot.IsEmpty() && RectWidth(m_client) > 0)
        m_plot.Create(RectWidth(m_client), RectHeight(m_client), m_crBack);
    if (clear)
        m_plot.FillRect(m_client, m_crBack);
    int pixels = std::max(m_nPixelsPerSample, 1);
    // Enough samples to fill the width, plus 10: 400 pixels at 2 per sample ask for 210. The limit
    // only grows, so narrowing the window drops no history.
    std::size_t wanted = static_cast<std::size_t>(std::max<LONG>(RectWidth(m_client), 0) / pixels) + 10;
    m_nStoredSamples = std::max(m_nStoredSamples, wanted);
    m_redrawAllowed = false;
    if (m_rebuildTimer)
        KillTimer(m_rebuildTimer);
    // Restarting the timer lets a run of setter calls or size changes end in a single replay.
    // Before the window exists there is no timer, and Create's own rebuild makes up for it.
    m_rebuildTimer = IsWindow() ? SetTimer(kRebuildTimer, kRebuildDelay) : 0;
    Invalidate();
}

void CVRXChartWnd::OnTimer(UINT_PTR id)
{
    if (id != kRebuildTimer || !m_rebuildTimer)
        return;
    // The timer would repeat, so it is stopped on its first tick.
    KillTimer(m_rebuildTimer);
    m_rebuildTimer = 0;
    m_redrawAllowed = true;
    Replay();
    Invalidate();
}

// Draws the stored samples that the plot's width shows, each at its place
// as the scrolling put it (the leftmost cut at the plot's left edge); older
// samples have scrolled out of view.
void CVRXChartWnd::Replay()
{
    const int pixels = std::max(m_nPixelsPerSample, 1);
    const std::size_t count = m_series.empty() ? 0 : m_series[0].samples.size();
    // With the plot from 60 to 390 and 2 pixels per sample, 166 samples are shown; of 500 stored,
    // drawing starts at index 334, whose segment ends at x 60 and is clipped on its left.
    const std::size_t shown = static_cast<std::size_t>(std::max(m_plotRight - m_plotLeft, 0) / pixels) + 1;
    const std::size_t first = count > shown ? count - shown : 0;
    for (Series& s : m_series) {
        // The sample just before the first shown one starts the line. A previousY of -1 makes the
        // first segment compute its row afresh, since the old row may belong to another scale.
        s.previous = first > 0 && first - 1 < s.samples.size() ? s.samples[first - 1] : 0;
        s.previousY = -1;
    }
    m_plot.SetClip(RECT{m_plotLeft, m_client.top, m_client.right, m_client.bottom});
    for (std::size_t j = first; j < count; ++j) {
        const int right = m_plotRight - static_cast<int>(count - 1 - j) * pixels;
        for (Series& s : m_series) {
            s.current = j < s.samples.size() ? s.samples[j] : 0;
            DrawSeriesSegment(s, pixels, right);
        }
    }
    m_plot.ResetClip();
}

void CVRXChartWnd::AddSample(const std::vector<double>& values, bool redraw, bool store, bool divide)
{
    for (std::size_t i = 0; i < m_series.size() && i < values.size(); ++i) {
        Series& s = m_series[i];
        // A divisor of 0 leaves the value as it is. Series without a value in this call keep their
        // last one and draw a flat segment.
        s.current = divide && s.divisor ? values[i] / s.divisor : values[i];
        if (store) {
            s.samples.push_back(s.current);
            while (s.samples.size() > m_nStoredSamples)
                s.samples.pop_front();
        }
    }
    DrawSegment();
    if (redraw && m_created && m_redrawAllowed)
        Invalidate();
}

void CVRXChartWnd::DrawSegment()
{
    if (m_plot.IsEmpty())
        return;
    int pixels = std::max(m_nPixelsPerSample, 1);
    m_plot.ScrollLeft(RECT{m_plotLeft, m_plotTop, m_plotRight + 1, m_plotBottom}, pixels);
    // Clears the strip freed by the scroll: at right edge 390 and 2 pixels, from x 389 up to 391.
    m_plot.FillRect(RECT{m_plotRight - pixels + 1, m_plotTop, m_plotRight + 1, m_plotBottom}, m_crBack);
    for (Series& s : m_series)
        DrawSeriesSegment(s, pixels, m_plotRight);
}

// The segment from the previous value to the current one, ending at x right.
void CVRXChartWnd::DrawSeriesSegment(Series& s, int pixels, int right)
{
    // The previous value still moves on, so drawing resumes from the latest sample once a range is
    // set.
    if (s.range == 0) { // no scale to draw on
        s.previous = s.current;
        return;
    }
    int x0 = right - pixels - 1;
    int y0 = s.previousY > 0 ? s.previousY : PlotY(s, s.previous);
    int y1 = PlotY(s, s.current);
    s.previousY = y1;
    POINT end{right, y1};
    // A steep segment ends one column earlier and one row further: from row 100 to 90 at x 390
    // with 2 pixels, the end is (389, 89). The next segment still starts from row 90, kept in
    // previousY.
    if (std::abs(y0 - y1) >= pixels)
        end = POINT{right - 1, y0 <= y1 ? y1 + 1 : y1 - 1};
    if (m_bFilledArea) {
        POINT area[] = {{x0, y0}, end, {end.x, m_plotBottom}, {x0, m_plotBottom}};
        m_plot.Polygon(area, 4, s.colour, s.colour);
    } else {
        m_plot.Line(POINT{x0, y0}, end, s.colour);
        if (m_bDropLines)
            m_plot.Line(end, POINT{end.x, m_plotBottom}, s.colour);
    }
    // Lines may run past the plot, so what spilled above or below it is wiped after drawing;
    // otherwise it would cover the labels.
    if (y0 <= m_plotTop || y1 <= m_plotTop)
        m_plot.FillRect(RECT{x0, m_client.top, end.x + 6, m_plotTop + 1}, m_crBack);
    if (y0 >= m_plotBottom || y1 >= m_plotBottom)
        m_plot.FillRect(RECT{x0, m_plotBottom + 1, end.x + 6, m_client.bottom + 1}, m_crBack);
    s.previous = s.current;
}

// The value's row, held within 16 plot heights of the plot: a value far off
// the scale draws as steep an edge and never walks millions of rows (or
// overflows) on its way.
int CVRXChartWnd::PlotY(const Series& s, double value) const
{
    const double spill = 16.0 * std::max(m_plotHeight, 1);
    // With height 165, bottom 175 and a scale of 0 to 100, the value 50 lands on row 93, and a
    // huge one stops at row -2630. The clamp must precede the cast to int.
    const double height = std::clamp((value - s.lower) * s.factor, -spill, m_plotHeight + spill);
    return m_plotBottom - static_cast<int>(height);
}

PixelLayer CVRXChartWnd::Compose() const
{
    PixelLayer shown;
    shown.CopyFrom(m_grid);
    shown.OrFrom(m_plot);
    return shown;
}

void CVRXChartWnd::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hWnd, &ps);
    if (hdc && !m_grid.IsEmpty())
        DrawPixelLayer(hdc, 0, 0, Compose());
    // Called even when nothing was drawn, since an unvalidated window would keep getting WM_PAINT.
    EndPaint(m_hWnd, &ps);
}

BOOL CVRXChartWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_PAINT:
        OnPaint();
        break;
    case WM_SIZE:
        DefWindowProc(message, wParam, lParam);
        OnSize(LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)));
        break;
    case WM_TIMER:
        OnTimer(wParam);
        DefWindowProc(message, wParam, lParam);
        break;
    // Reports the background as erased, because OnPaint covers it with the composed layer and a
    // separate erase would flicker.
    case WM_ERASEBKGND:
        if (result)
            *result = TRUE;
        return TRUE;
    default:
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
    if (result)
        *result = 0;
    return TRUE;
}
