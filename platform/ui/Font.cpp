#include "platform/ui/Font.h"

#include <wx/font.h>
#include <wx/settings.h>

#include <cstring>
#include <cstdlib>

bool GetDefaultGuiLogFont(LOGFONT* out)
{
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    if (!font.IsOk() || !out)
        return false;
    LOGFONT lf{};
    int pixels = font.GetPixelSize().y;
    lf.lfHeight = -(pixels > 0 ? pixels : font.GetPointSize() * 96 / 72);
    lf.lfWeight = font.GetNumericWeight();
    lf.lfItalic = font.GetStyle() == wxFONTSTYLE_ITALIC;
    std::strncpy(lf.lfFaceName, font.GetFaceName().utf8_str(), sizeof lf.lfFaceName - 1);
    *out = lf;
    return true;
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
