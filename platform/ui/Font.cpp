/*
 * Converts between LOGFONT descriptions and wxFont objects. A font handle is a pointer to a wxFont
 * cast to HFONT, so GetObject and CFont cast it back. The sign of a height chooses its meaning
 * throughout: negative is the character height, positive the height of the whole line.
 */
#include "platform/ui/Font.h"
#include "platform/ui/FontHeight.h"
#include "platform/ui/WxFont.h"

#include <wx/settings.h>

#include <gdk/gdk.h>

#include <cmath>
#include <cstring>
#include <cstdlib>

namespace {

// Pixels per inch of the fonts on the screen, as the toolkit renders them.
double fontResolution()
{
    const double dpi = gdk_screen_get_resolution(gdk_screen_get_default());
    // GDK reports a negative resolution when none is set; 96 stands in for it.
    return dpi > 0 ? dpi : 96;
}

// The toolkit's pixel size of a font is the height of its line, more than
// the character height a LOGFONT gives: the character height comes from
// the point size.
LOGFONT logFontOf(const wxFont& font)
{
    LOGFONT lf{};
    // A font of 10 points at 96 pixels per inch gives 10 * 96 / 72 = 13.3, stored as -13; the
    // minus marks a character height.
    lf.lfHeight = -std::lround(font.GetFractionalPointSize() * fontResolution() / 72);
    lf.lfWeight = font.GetNumericWeight();
    lf.lfItalic = font.GetStyle() == wxFONTSTYLE_ITALIC;
    // The structure starts zeroed and its last byte is not written, so a name that is too long is
    // cut and still ends in a null.
    std::strncpy(lf.lfFaceName, font.GetFaceName().utf8_str(), sizeof lf.lfFaceName - 1);
    return lf;
}

} // namespace

wxFontInfo WxFontInfoOfHeight(double height)
{
    if (height > 0)
        return wxFontInfo(wxSize(0, static_cast<int>(std::lround(height))));
    // The reverse of logFontOf: -13 at 96 pixels per inch gives 9.75 points. The fraction is kept,
    // as whole points would shift the pixel size.
    return wxFontInfo(-height * 72 / fontResolution());
}

double CharacterHeightOf(LONG height)
{
    if (height <= 0)
        return -height;
    // How much of a line the characters take depends on the font, so one is made at that line
    // height and measured.
    return wxFont(WxFontInfoOfHeight(height)).GetFractionalPointSize() * fontResolution() / 72;
}

bool GetDefaultGuiLogFont(LOGFONT* out)
{
    HFONT font = GetStockFont(DEFAULT_GUI_FONT);
    return GetObject(font, sizeof(LOGFONT), out) != 0;
}

HFONT GetStockFont(int index)
{
    if (index != SYSTEM_FONT && index != DEFAULT_GUI_FONT)
        return nullptr;
    static wxFont* font = nullptr; // made once the toolkit can, kept to the end
    if (!font) {
        wxFont f = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        // A failure is not remembered, so a later call tries again. Both indexes share the one
        // font, which callers must not delete.
        if (!f.IsOk())
            return nullptr;
        font = new wxFont(f);
    }
    return reinterpret_cast<HFONT>(font);
}

int GetObject(HFONT font, int size, LOGFONT* out)
{
    auto* wx = reinterpret_cast<const wxFont*>(font);
    if (!wx || !wx->IsOk() || !out || size < static_cast<int>(sizeof(LOGFONT)))
        return 0;
    *out = logFontOf(*wx);
    return sizeof(LOGFONT);
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lf)
{
    // The old font goes first, so a rejected description leaves the object empty and does not keep
    // the former font.
    DeleteObject();
    if (!lf || lf->lfHeight == 0 || lf->lfWeight < 0 || lf->lfWeight > 1000)
        return FALSE;
    wxFontInfo info = WxFontInfoOfHeight(lf->lfHeight);
    info.FaceName(lf->lfFaceName).Italic(lf->lfItalic != 0).Underlined(lf->lfUnderline != 0);
    auto* font = new wxFont(info);
    // A weight of 0 means no preference and leaves the toolkit's default.
    if (lf->lfWeight)
        font->SetNumericWeight(lf->lfWeight);
    if (!font->IsOk()) {
        delete font;
        return FALSE;
    }
    m_hObject = reinterpret_cast<HFONT>(font);
    // The description is kept as given, so GetLogFont returns exactly what was asked for, free of
    // rounding or a substituted face.
    m_logFont = *lf;
    return TRUE;
}

BOOL CFont::GetLogFont(LOGFONT* lf) const
{
    if (!m_hObject || !lf)
        return FALSE;
    *lf = m_logFont;
    return TRUE;
}

BOOL CFont::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    delete reinterpret_cast<wxFont*>(m_hObject);
    // Clearing the handle makes a second call return FALSE and not delete the font twice.
    m_hObject = nullptr;
    return TRUE;
}
