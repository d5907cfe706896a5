/*
 * Finds a window's font, then measures and draws text with it through GDI+. The constructor sets
 * up the surface, font and pixel height that the methods share; without a font, widths are 0 and
 * nothing is drawn. The callback from Measure takes the width of the whole text first and turns to
 * LongestFittingPrefix only when that is too wide.
 */
#include "vrx/controls/XListText.h"

#include "platform/ui/Font.h"
#include "vrx/controls/XListCtrl.h"

#include <cmath>
#include <cstdlib>

namespace {

bool fontOf(HWND hwnd, LOGFONT& lf)
{
    if (!GetWindowPeer(hwnd))
        return false;
    HFONT font = reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0));
    if (!font)
        font = GetStockFont(DEFAULT_GUI_FONT);
    return GetObject(font, sizeof lf, &lf) != 0;
}

std::size_t measurements = 0;

// UTF-8 continuation bytes look like 10xxxxxx: in "ñ" (C3 B1), C3 & C0 gives C0, a start, while B1
// & C0 gives 80, the inside of a character.
bool startsCharacter(const std::string& text, std::size_t at)
{
    return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

} // namespace

// The width grows with the prefix, so the longest one that fits is found by
// halving: a text of any length costs a few measurements.
std::size_t CXListText::LongestFittingPrefix(const std::string& text, int maxWidth)
{
    // The caller must already know that the whole text is too wide, as its size is taken for
    // tooWide unmeasured. The result is 0 when not even the first character fits.
    std::size_t fits = 0, tooWide = text.size();
    while (tooWide - fits > 1) {
        std::size_t mid = fits + (tooWide - fits) / 2;
        while (mid > fits && !startsCharacter(text, mid))
            --mid;
        // No character starts between fits and the middle, so look forward instead. In "añb" with
        // fits 1 and tooWide 4, the middle 2 lies inside ñ, steps back to 1, then moves on to 3.
        if (mid == fits) {
            mid = fits + 1;
            while (mid < tooWide && !startsCharacter(text, mid))
                ++mid;
            if (mid == tooWide)
                break;
        }
        (Width(text.substr(0, mid)) <= maxWidth ? fits : tooWide) = mid;
    }
    return fits;
}

CXListText::CXListText(HWND hwnd, HDC hdc, bool bold)
{
    if (!hdc) {
        m_scratch = std::make_unique<MemoryDC>(1, 1);
        hdc = m_scratch->GetHDC();
    }
    m_graphics = std::make_unique<Gdiplus::Graphics>(hdc);
    LOGFONT lf{};
    if (!fontOf(hwnd, lf))
        return;
    if (bold)
        lf.lfWeight = FW_BOLD;
    m_font = std::make_unique<Gdiplus::Font>(hdc, &lf);
    // lfHeight is negative when it gives the character height, hence the absolute value.
    m_height = std::abs(static_cast<int>(lf.lfHeight));
}

int CXListText::FontHeight(HWND hwnd)
{
    LOGFONT lf{};
    return fontOf(hwnd, lf) ? std::abs(static_cast<int>(lf.lfHeight)) : 0;
}

std::size_t CXListText::Measurements()
{
    return measurements;
}

int CXListText::Width(const std::string& text)
{
    if (!m_font || text.empty())
        return 0;
    ++measurements;
    Gdiplus::RectF box;
    m_graphics->MeasureString(text, m_font.get(), Gdiplus::PointF{0, 0}, nullptr, &box);
    // Rounded up, so that a width of 10.2 reserves 11 pixels and the text is not cut.
    return static_cast<int>(std::ceil(box.Width));
}

TextMeasure CXListText::Measure()
{
    // The callback captures this, so it must not outlive the object.
    return [this](const std::string& text, int maxWidth, int& fit, int& width) {
        if (!m_font)
            return false;
        width = Width(text);
        fit = static_cast<int>(width <= maxWidth ? text.size() : LongestFittingPrefix(text, maxWidth));
        return true;
    };
}

void CXListText::Draw(const RECT& rect, const std::string& text, COLORREF colour, int align, const RECT* clip)
{
    if (!m_font || text.empty())
        return;
    Gdiplus::StringFormat format;
    format.SetAlignment(align == HDF_CENTER  ? Gdiplus::StringAlignmentCenter
                        : align == HDF_RIGHT ? Gdiplus::StringAlignmentFar
                                             : Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    Gdiplus::SolidBrush brush(Gdiplus::Color(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
    Gdiplus::RectF layout{static_cast<Gdiplus::REAL>(rect.left), static_cast<Gdiplus::REAL>(rect.top),
                          static_cast<Gdiplus::REAL>(RectWidth(rect)), static_cast<Gdiplus::REAL>(RectHeight(rect))};
    // The layout keeps the full rect, so alignment does not shift when clip hides a part; only the
    // visible area shrinks.
    RECT shown = rect;
    if (clip && !IntersectRect(&shown, &rect, clip))
        return;
    m_graphics->SetClip(Gdiplus::Rect{shown.left, shown.top, RectWidth(shown), RectHeight(shown)});
    m_graphics->DrawString(text, m_font.get(), layout, &format, &brush);
    m_graphics->ResetClip();
}

void FillSolid(Gdiplus::Graphics& g, const RECT& rect, COLORREF colour)
{
    Gdiplus::SolidBrush brush(Gdiplus::Color(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
    g.FillRectangle(&brush, rect.left, rect.top, RectWidth(rect), RectHeight(rect));
}
