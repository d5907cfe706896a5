/*
 * Turns sample frames into an analog meter or a bar spectrum and passes window messages on to
 * connected sinks as events. Analyse feeds both the meter and the bars whatever the mode is, and
 * Paint then draws the one that m_mode selects. BandCount ties the analysis to the window's width
 * and the bar gap, so a resize changes the number of bands at the next Analyse.
 */
#include "platform/audiocontrols/AudioVisualization2.h"

#include "platform/audiocontrols/Colours.h"
#include "platform/ui/Input.h"

#include <wx/font.h>
#include <wx/graphics.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Paint handles mode 0 before asking, so the default covers 1, 2 and unknown values. Mode 1
// differs from 2 only through LogScale.
BarPalette paletteOfMode(LONG mode)
{
    switch (mode) {
    case 3:
        return BarPalette::Fire;
    case 4:
        return BarPalette::Glass;
    case 5:
        return BarPalette::Kryptonite;
    default:
        return BarPalette::Normal;
    }
}

int mouseButton(WPARAM flags)
{
    // One bit a button: left gives 1, right 2, both together 3.
    return (flags & MK_LBUTTON ? 1 : 0) | (flags & MK_RBUTTON ? 2 : 0);
}

int shiftState(WPARAM flags)
{
    return (flags & MK_SHIFT ? 1 : 0) | (flags & MK_CONTROL ? 2 : 0);
}

} // namespace

CAudioVisualization2::CAudioVisualization2() : CAudioControlObject<IAudioVisualization2>(IID_IAudioVisualization2)
{
    // Set in the body because the field belongs to the base class and cannot stand in this
    // constructor's initialiser list.
    m_background = 0x101010;
}

HRESULT CAudioVisualization2::QueryMore(REFIID iid, void** out)
{
    if (iid == IID_IConnectionPointContainer)
        return GetInterface(static_cast<IConnectionPointContainer*>(this), out);
    return E_NOINTERFACE;
}

HRESULT CAudioVisualization2::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    if (!point)
        return E_POINTER;
    *point = nullptr;
    // The out pointer is already null here, so an unknown id leaves the caller with nothing to
    // release.
    if (iid != m_events.Iid())
        return CONNECT_E_NOCONNECTION;
    *point = &m_events;
    // The caller receives a counted reference and has to release it.
    m_events.AddRef();
    return S_OK;
}

int CAudioVisualization2::BandCount() const
{
    // Without a window a width of 240 is assumed.
    RECT client{0, 0, 240, 0};
    if (m_hWnd)
        GetClientRect(&client);
    // Each band takes 6 pixels plus the gap: 240 wide with a gap of 1 gives 240 / 7 = 34 bands.
    // Narrow windows still get 8, wide ones at most 96.
    return std::clamp(static_cast<int>(client.right / (6 + std::clamp<LONG>(m_gap, 0, 8))), 8, 96);
}

void CAudioVisualization2::Analyse(DWORD nowMs)
{
    std::vector<float> mixed = MixedSamples();
    float peak = 0;
    // The peak is searched in the separate channels, since opposite signals can cancel each other
    // in a mix.
    for (int c = 0; c < Channels(); ++c)
        for (float s : ChannelSamples(c))
            peak = std::max(peak, std::fabs(s));
    m_meter.Update(peak, nowMs);
    m_analyser.Analyse(mixed, SampleRate());
    // Needs the Analyse call above first. The fixed numbers stand where CAudioVisualizationEx2
    // passes its smoothing, peak hold and peak fall.
    m_bars.Update(m_analyser.Bands(BandCount(), LogScale(), static_cast<float>(m_upper), static_cast<float>(m_lower)),
                  55, nowMs, 500, 50);
}

void CAudioVisualization2::PaintScale(wxGraphicsContext& gc, double x, double y, double width, double height)
{
    // An empty or reversed range draws no scale; it would otherwise be the divisor below.
    const LONG range = m_upper - m_lower;
    if (range <= 0)
        return;
    // The default range of 80 gets lines at 0, -20, -40, -60 and -80; a range of 60 or less gets
    // one every 10.
    const int step = range > 60 ? 20 : 10;
    gc.SetFont(wxFont(wxFontInfo(wxSize(0, 9)).Family(wxFONTFAMILY_SWISS)), WithAlpha(m_scale));
    for (LONG db = m_upper; db >= m_lower; db -= step) {
        // The upper level lies at the top: with 0 to -80, the line for -20 is a quarter of the way
        // down.
        const double at = y + height * (m_upper - db) / range;
        if (m_showGrid) {
            gc.SetPen(wxPen(WithAlpha(m_grid, 0.6), 1));
            gc.StrokeLine(x, at, x + width, at);
        }
        // Raised by 5 to centre the text on its line, then held inside the area so the first and
        // last labels are not cut off.
        if (m_showScale)
            gc.DrawText(std::to_string(db), 2, std::clamp(at - 5, y, y + height - 10));
    }
}

void CAudioVisualization2::Paint(wxGraphicsContext& gc, int width, int height)
{
    if (m_mode == 0) {
        MeterLook look{MixColours(m_panel, 0xFFFFFF, 0.75), 0x202020, 0x1830C0};
        m_meter.Draw(gc, 2, 2, width - 4, height - 4, "dB", look);
        return;
    }
    const double margin = std::max(height * 0.05, 2.0);
    // The 24 pixels leave room for the labels, which PaintScale draws from x = 2.
    const double left = m_showScale ? 24 : margin;
    if (m_showScale || m_showGrid)
        PaintScale(gc, left, margin, width - left - margin, height - 2 * margin);
    BarLook look = PaletteLook(paletteOfMode(m_mode));
    // The same limits as in BandCount, so the drawn gap matches the one the bands were counted
    // with.
    look.gap = std::clamp<LONG>(m_gap, 0, 8);
    m_bars.Draw(gc, left, margin, width - left - margin, height - 2 * margin, look);
}

void CAudioVisualization2::OnEventMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // These macros keep the sign, so a position left of or above the window stays negative.
    // WM_SIZE packs width and height into lParam instead and unpacks them itself.
    const LONG x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    auto mouse = [&](DISPID id) {
        m_events.Fire(id, {MakeLongVariant(mouseButton(wParam)), MakeLongVariant(shiftState(wParam)),
                           MakeLongVariant(x), MakeLongVariant(y)});
    };
    switch (message) {
    case WM_LBUTTONDOWN:
        mouse(1);
        break;
    case WM_LBUTTONUP:
        mouse(2);
        break;
    case WM_MOUSEMOVE:
        mouse(3);
        break;
    case WM_SIZE:
        m_events.Fire(4, {MakeLongVariant(LOWORD(static_cast<DWORD>(lParam))),
                          MakeLongVariant(HIWORD(static_cast<DWORD>(lParam)))});
        break;
    case WM_LBUTTONDBLCLK:
        m_events.Fire(5, {});
        break;
    default:
        break;
    }
}
