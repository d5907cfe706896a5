/*
 * Turns a sample peak into a needle position and draws the meter around it. Update maps the peak
 * through decibels to a position from 0 to 1 and applies the slow fall; Draw reads that position
 * without changing it. Scale, ticks and needle go through the same geometryOf and angleOf, so they
 * agree at any size. Update has to be called repeatedly, also during silence, for the needle to
 * come down.
 */
#include "platform/audiocontrols/AnalogMeter.h"

#include "platform/audiocontrols/Colours.h"

#include <wx/font.h>
#include <wx/graphics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kLowestDb = -30.0;
// The scale runs over 100 degrees, centred on the vertical.
constexpr double kSweep = 100.0 * M_PI / 180.0;

struct Geometry {
    double pivotX, pivotY, radius;
};

// The radius is the smaller of what width and height allow. For 200 x 100 the margin is 6, the
// width allows 94 / sin 50° = about 122 and the height 88, so the radius is 88 and the pivot lies
// 94 below the top.
Geometry geometryOf(double x, double y, double width, double height)
{
    const double margin = std::max(std::min(width, height) * 0.06, 2.0);
    // The arc's ends lie radius * sin(sweep / 2) beside the pivot, its top
    // radius above it; the pivot sits at the face's lower edge.
    const double byWidth = (width / 2 - margin) / std::sin(kSweep / 2);
    const double byHeight = height - 2 * margin;
    const double radius = std::max(std::min(byWidth, byHeight), 1.0);
    return {x + width / 2, y + margin + radius, radius};
}

double angleOf(double position)
{
    // Y grows downwards, so negative angles point up: position 0 is -140 degrees, 0.5 is -90
    // (straight up) and 1 is -40.
    return -M_PI / 2 - kSweep / 2 + std::clamp(position, 0.0, 1.0) * kSweep;
}

double positionOfDb(double db)
{
    // Linear in decibels: -30 gives 0, -15 gives 0.5, -3 gives 0.9. Values below -30 come out
    // negative, so Update clamps the result.
    return (db - kLowestDb) / -kLowestDb;
}

} // namespace

void CAnalogMeter::Update(double peak, DWORD nowMs)
{
    // The floor keeps log10 away from 0. A peak of 0.1 is -20 dB, which becomes position 0.33.
    const double db = peak > 1e-6 ? 20 * std::log10(std::min(peak, 1.0)) : -200.0;
    const double target = std::clamp(positionOfDb(db), 0.0, 1.0);
    // Back down over about a second and a half.
    const double fall = std::min<DWORD>(nowMs - m_lastMs, 1000) / 1500.0;
    // The unsigned difference stays right when the tick count wraps. 50 ms lowers the needle by
    // 0.033, and a long gap by at most 0.67. Stopping at the target lets it reach exactly 0, which
    // AtRest compares with.
    m_position = target >= m_position ? target : std::max(target, m_position - fall);
    m_lastMs = nowMs;
}

void CAnalogMeter::NeedleTip(double x, double y, double width, double height, double position, double* tipX,
                             double* tipY)
{
    Geometry g = geometryOf(x, y, width, height);
    *tipX = g.pivotX + std::cos(angleOf(position)) * g.radius * 0.92;
    *tipY = g.pivotY + std::sin(angleOf(position)) * g.radius * 0.92;
}

void CAnalogMeter::Draw(wxGraphicsContext& gc, double x, double y, double width, double height,
                        const std::string& caption, const MeterLook& look) const
{
    if (width < 8 || height < 8)
        return;
    const Geometry g = geometryOf(x, y, width, height);
    // The face.
    gc.SetPen(wxPen(WithAlpha(MixColours(look.face, 0x000000, 0.35)), 1));
    wxGraphicsGradientStops stops(WithAlpha(MixColours(look.face, 0xFFFFFF, 0.6)), WithAlpha(look.face));
    gc.SetBrush(gc.CreateLinearGradientBrush(x, y, x, y + height, stops));
    // The half pixel offset puts the one pixel outline on whole pixels.
    gc.DrawRoundedRectangle(x + 0.5, y + 0.5, width - 1, height - 1, std::min(width, height) * 0.06);

    // The scale: an arc with the red end, then the ticks and their labels.
    auto arc = [&](double from, double to, COLORREF colour, double pen) {
        gc.SetPen(wxPen(WithAlpha(colour), pen));
        wxGraphicsPath path = gc.CreatePath();
        path.AddArc(g.pivotX, g.pivotY, g.radius * 0.8, angleOf(from), angleOf(to), true);
        gc.StrokePath(path);
    };
    const double pen = std::max(g.radius / 40, 1.0);
    arc(0, positionOfDb(-3), look.scale, pen);
    // Colours are COLORREF with red in the low byte, so this is red.
    arc(positionOfDb(-3), 1, 0x0000D0, pen * 2.5);
    const int fontPixels = std::clamp(static_cast<int>(g.radius / 7), 7, 14);
    gc.SetFont(wxFont(wxFontInfo(wxSize(0, fontPixels)).Family(wxFONTFAMILY_SWISS)), WithAlpha(look.scale));
    for (double db : {-30.0, -20.0, -10.0, -5.0, -3.0, 0.0}) {
        const double a = angleOf(positionOfDb(db));
        const double c = std::cos(a), s = std::sin(a);
        gc.SetPen(wxPen(WithAlpha(db > -3.5 ? 0x0000D0 : look.scale), pen));
        // The ticks run from 0.74 to 0.86 of the radius, centred on the arc at 0.8.
        gc.StrokeLine(g.pivotX + c * g.radius * 0.74, g.pivotY + s * g.radius * 0.74, g.pivotX + c * g.radius * 0.86,
                      g.pivotY + s * g.radius * 0.86);
        // Small meters leave out labels and caption. The caption below reuses the font set above.
        if (g.radius > 30) {
            char text[8];
            std::snprintf(text, sizeof text, "%d", static_cast<int>(-db));
            double tw, th;
            gc.GetTextExtent(text, &tw, &th);
            gc.DrawText(text, g.pivotX + c * g.radius * 0.62 - tw / 2, g.pivotY + s * g.radius * 0.62 - th / 2);
        }
    }
    if (!caption.empty() && g.radius > 30) {
        double tw, th;
        gc.GetTextExtent(caption, &tw, &th);
        gc.DrawText(caption, g.pivotX - tw / 2, g.pivotY - g.radius * 0.38 - th / 2);
    }

    // The needle over its hub.
    double tipX, tipY;
    NeedleTip(x, y, width, height, m_position, &tipX, &tipY);
    gc.SetPen(wxPen(WithAlpha(look.needle), std::max(pen * 1.3, 1.5)));
    gc.StrokeLine(g.pivotX, g.pivotY, tipX, tipY);
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(WithAlpha(MixColours(look.scale, look.face, 0.2))));
    const double hub = std::max(g.radius / 14, 2.0);
    // Drawn after the needle to cover its lower end.
    gc.DrawEllipse(g.pivotX - hub, g.pivotY - hub, 2 * hub, 2 * hub);
}
