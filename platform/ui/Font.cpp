#include "platform/ui/Font.h"

#include <wx/font.h>
#include <wx/settings.h>

#include <cstring>
#include <cstdlib>

namespace {

LOGFONT logFontOf(const wxFont& font)
{
    LOGFONT lf{};
    int pixels = font.GetPixelSize().y;
    lf.lfHeight = -(pixels > 0 ? pixels : font.GetPointSize() * 96 / 72);
    lf.lfWeight = font.GetNumericWeight();
    lf.lfItalic = font.GetStyle() == wxFONTSTYLE_ITALIC;
    std::strncpy(lf.lfFaceName, font.GetFaceName().utf8_str(), sizeof lf.lfFaceName - 1);
    return lf;
}

} // namespace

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
    DeleteObject();
    if (!lf || lf->lfHeight == 0 || lf->lfWeight < 0 || lf->lfWeight > 1000)
        return FALSE;
    wxFontInfo info(wxSize(0, std::abs(lf->lfHeight)));
    info.FaceName(lf->lfFaceName).Italic(lf->lfItalic != 0).Underlined(lf->lfUnderline != 0);
    auto* font = new wxFont(info);
    if (lf->lfWeight)
        font->SetNumericWeight(lf->lfWeight);
    if (!font->IsOk()) {
        delete font;
        return FALSE;
    }
    m_hObject = reinterpret_cast<HFONT>(font);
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
    m_hObject = nullptr;
    return TRUE;
}
