// Fonts by LOGFONT, as the program's code describes them.
#pragma once

#include "platform/ui/Messages.h"

struct LOGFONT {
    LONG lfHeight; // negative: character height in pixels; positive: cell height
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[32];
};
static_assert(sizeof(LOGFONT) == 60);

constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

// The LOGFONT of the default GUI font; false when there is none.
bool GetDefaultGuiLogFont(LOGFONT* out);

// Stock fonts: kept by the system, never deleted by the caller. The system
// font (the one a fresh device context starts with) and the default GUI
// font are the desktop's default font. Null for other indices.
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;
HFONT GetStockFont(int index);
// The LOGFONT of a font: its pixel height (negative), weight, italic flag
// and face; the bytes written, 0 for no font or a record that is too small.
int GetObject(HFONT font, int size, LOGFONT* out);

class CFont {
public:
    CFont() = default;
    ~CFont() { DeleteObject(); }
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;
    BOOL CreateFontIndirect(const LOGFONT* lf);
    BOOL GetLogFont(LOGFONT* lf) const;
    BOOL DeleteObject();
    HFONT GetSafeHandle() const { return m_hObject; }
    operator HFONT() const { return m_hObject; }

private:
    HFONT m_hObject = nullptr;
    LOGFONT m_logFont{};
};
