// A banner across the top of a dialog: an icon, a bold title and a
// description line.
#pragma once

#include "platform/ui/PixelLayer.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Wnd.h"

#include <string>

class CVRXDialogHeader : public CWnd {
public:
    static constexpr const char* kClassName = "VRXDialogHeader";

    CVRXDialogHeader();
    static void RegisterClass();

    void SetTitle(const std::string& title);
    void SetDescription(const std::string& description);
    // The largest of the height asked for and what the icon and the two
    // fonts need.
    void SetHeight(int height);
    int GetHeight() const { return m_nHeight; }
    // Grows the parent by the header's height and creates the header at its top.
    BOOL CreateAtTop(CWnd* parent, UINT id);
    // Moves every other child of the parent down by the header's height.
    void ShiftSiblingsDown(CWnd* parent);

    void Draw(PixelLayer& layer);
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    int m_nTitleFontHeight = 15;
    int m_nDescriptionFontHeight = 13;
    int m_nIconWidth, m_nIconHeight;
    int m_nBottomEdge;
    int m_nFrameGap = 1;
    int m_nMargin = 10;
    int m_nTextIndent = 10;
    int m_nDescriptionIndent = 10;
    int m_nAlignment = 0; // 0 left, 1 centre, 2 right
    bool m_bReserveIconSpace = true;
    ImagePixels m_icon; // drawn at (margin, margin) when not empty
    COLORREF m_crBackground;

private:
    void OnPaint();
    LOGFONT Font(int height, LONG weight) const;

    int m_nHeight = 60;
    std::string m_strTitle;
    std::string m_strDescription;
};
