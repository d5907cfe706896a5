/*
 * Lays out and draws text on a wxDC by GDI's DrawText flags. SelectObject only records the font in
 * the HDC; Prepared puts it into the wxDC when a measuring or drawing call here begins. DrawText
 * hands the text to Layout, which splits it at line feeds, wraps it with BreakParagraph, strips
 * the mnemonic marks and shortens lines with EndWithEllipsis. The resulting Line records are then
 * either measured or drawn one below the other, with the window origin subtracted just before
 * drawing.
 */
#include "platform/ui/GdiText.h"

#include "platform/ui/Brush.h"
#include "platform/ui/Window.h"
#include "platform/ui/WxDc.h"
#include "platform/ui/WxText.h"

#include <wx/dc.h>
#include <wx/font.h>

#include <algorithm>
#include <vector>

namespace {

// One laid-out line: its text and the index of the underlined character
// (-1: none).
struct Line {
    wxString text;
    int underline = -1;
};

// Removes the mnemonic prefixes; the index of the character "&x" marks.
wxString StripPrefixes(const wxString& in, int& underline)
{
    wxString out;
    underline = -1;
    for (std::size_t i = 0; i < in.length(); ++i) {
        // A "&" at the very end has nothing to mark and stays. "Save && E&xit" becomes "Save &
        // Exit" with underline 8, the place of the x in the output, not in the input; later marks
        // are removed without being recorded.
        if (in[i] == '&' && i + 1 < in.length()) {
            ++i;
            if (in[i] != '&' && underline < 0)
                underline = static_cast<int>(out.length());
        }
        out += in[i];
    }
    return out;
}

int Width(wxDC& dc, const wxString& s)
{
    return s.empty() ? 0 : dc.GetTextExtent(s).x;
}

// Breaks one paragraph into lines of at most width pixels; the spaces
// that start the paragraph stay (labels indent with them).
void BreakParagraph(wxDC& dc, const wxString& paragraph, int width, bool breakWords, std::vector<wxString>& lines)
{
    if (Width(dc, paragraph) <= width) {
        lines.push_back(paragraph);
        return;
    }
    std::size_t lead = 0;
    while (lead < paragraph.length() && paragraph[lead] == ' ')
        ++lead;
    wxString line = paragraph.substr(0, lead);
    bool fresh = true; // nothing but the indent on the line yet
    std::size_t i = lead;
    while (i < paragraph.length()) {
        std::size_t end = paragraph.find(' ', i);
        if (end == wxString::npos)
            end = paragraph.length();
        wxString word = paragraph.substr(i, end - i);
        wxString candidate = fresh ? line + word : line + " " + word;
        // Without breakWords a fresh line takes its first word however wide it is, so the word
        // sticks out instead of being cut.
        if (Width(dc, candidate) <= width || (fresh && !breakWords)) {
            line = candidate;
            fresh = false;
        } else if (!fresh) {
            lines.push_back(line);
            line.clear();
            fresh = true;
            continue; // the word starts the next line
        } else {
            // A word wider than the rectangle, broken between characters.
            std::size_t n = 1;
            // n starts at 1, so one character is used up even when the width has room for none,
            // and the outer loop still advances. If only four characters of "abcdef" fit, "abcd"
            // becomes a line and i moves on to "ef".
            while (n < word.length() && Width(dc, line + word.substr(0, n + 1)) <= width)
                ++n;
            lines.push_back(line + word.substr(0, n));
            line.clear();
            i += n;
            continue;
        }
        i = end + 1;
    }
    lines.push_back(line);
}

// Cuts a line wider than width pixels so that it ends in an ellipsis.
void EndWithEllipsis(wxDC& dc, Line& line, int width)
{
    if (Width(dc, line.text) <= width)
        return;
    const wxString ellipsis = WxText("\u2026");
    // The ellipsis is measured together with the text; with very little room the text shrinks to
    // nothing and the ellipsis stands alone.
    while (!line.text.empty() && Width(dc, line.text + ellipsis) > width)
        line.text.RemoveLast();
    // The marked character itself has been cut off, so no underline is left to draw.
    if (line.underline >= static_cast<int>(line.text.length()))
        line.underline = -1;
    line.text += ellipsis;
}

std::vector<Line> Layout(wxDC& dc, const std::string& text, int width, UINT format)
{
    wxString all = WxText(text);
    all.Replace("\r", "");
    if (format & DT_EXPANDTABS)
        all.Replace("\t", "        ");
    if (format & DT_SINGLELINE)
        all.Replace("\n", " ");
    std::vector<wxString> raw;
    std::size_t start = 0;
    // Each pass takes one paragraph, so an empty text still gives one empty line and "a\n" gives
    // two lines.
    while (true) {
        std::size_t nl = all.find('\n', start);
        wxString paragraph = all.substr(start, nl == wxString::npos ? wxString::npos : nl - start);
        if (format & DT_WORDBREAK)
            BreakParagraph(dc, paragraph, std::max(width, 1), (format & DT_EDITCONTROL) != 0, raw);
        else
            raw.push_back(paragraph);
        if (nl == wxString::npos)
            break;
        start = nl + 1;
    }
    std::vector<Line> lines;
    for (const wxString& r : raw) {
        Line line;
        // Prefixes go before the ellipsis step, which therefore measures the text as it is shown
        // and can compare underline with its length.
        line.text = (format & DT_NOPREFIX) ? r : StripPrefixes(r, line.underline);
        if (format & DT_END_ELLIPSIS)
            EndWithEllipsis(dc, line, width);
        lines.push_back(line);
    }
    return lines;
}

wxDC* Prepared(HDC hdc)
{
    wxDC* dc = WxDcOf(hdc);
    // The HFONT is read as a pointer to a wxFont, so a font has to stay alive for as long as it is
    // selected.
    if (dc && hdc->font)
        dc->SetFont(*reinterpret_cast<const wxFont*>(hdc->font));
    return dc;
}

} // namespace

HFONT SelectObject(HDC hdc, HFONT font)
{
    if (!hdc || !font)
        return nullptr;
    HFONT old = hdc->font;
    hdc->font = font;
    return old;
}

int DrawText(HDC hdc, const std::string& text, RECT* rect, UINT format)
{
    wxDC* dc = Prepared(hdc);
    if (!dc || !rect)
        return 0;
    if (text.empty() && (format & DT_CALCRECT)) {
        rect->right = rect->left;
        rect->bottom = rect->top;
        return 0;
    }
    std::vector<Line> lines = Layout(*dc, text, RectWidth(*rect), format);
    int lineHeight = dc->GetCharHeight();
    int height = lineHeight * static_cast<int>(lines.size());
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const Line& line : lines)
            widest = std::max(widest, Width(*dc, line.text));
        rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        return height;
    }
    int y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (RectHeight(*rect) - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - lineHeight;
    }
    wxColour colour = WxColour(hdc->textColour);
    dc->SetTextForeground(colour);
    if (!(format & DT_NOCLIP))
        dc->SetClippingRegion(rect->left - hdc->offset.x, rect->top - hdc->offset.y, RectWidth(*rect),
                              RectHeight(*rect));
    for (const Line& line : lines) {
        int w = Width(*dc, line.text);
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (RectWidth(*rect) - w) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - w;
        int dx = x - hdc->offset.x;
        int dy = y - hdc->offset.y;
        dc->DrawText(line.text, dx, dy);
        if (line.underline >= 0) {
            // The underline runs from the width of the text before the marked character to the
            // width including it, on the line's bottom pixel row.
            int from = Width(*dc, line.text.substr(0, static_cast<std::size_t>(line.underline)));
            int to = Width(*dc, line.text.substr(0, static_cast<std::size_t>(line.underline) + 1));
            dc->SetPen(wxPen(colour));
            dc->DrawLine(dx + from, dy + lineHeight - 1, dx + to, dy + lineHeight - 1);
        }
        y += lineHeight;
    }
    if (!(format & DT_NOCLIP))
        dc->DestroyClippingRegion();
    return height;
}

BOOL GetTextExtentPoint32(HDC hdc, const std::string& text, SIZE* size)
{
    wxDC* dc = Prepared(hdc);
    if (!dc || !size)
        return FALSE;
    wxSize s = dc->GetTextExtent(WxText(text));
    *size = SIZE{s.x, text.empty() ? dc->GetCharHeight() : s.y};
    return TRUE;
}

BOOL TextOut(HDC hdc, int x, int y, const std::string& text, UINT align)
{
    wxDC* dc = Prepared(hdc);
    if (!dc)
        return FALSE;
    dc->SetTextForeground(WxColour(hdc->textColour));
    int top = y - hdc->offset.y;
    // The wxDC draws from the top of the text, so the part above the baseline is taken off: height
    // 18 and descent 4 turn a y of 50 into a top of 36.
    if (align == TA_BASELINE) {
        wxCoord w, h, descent;
        dc->GetTextExtent("Ag", &w, &h, &descent);
        top -= h - descent;
    }
    dc->DrawText(WxText(text), x - hdc->offset.x, top);
    return TRUE;
}
