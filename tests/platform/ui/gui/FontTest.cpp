#include "platform/ui/Font.h"
#include "platform/ui/FontHeight.h"
#include "platform/ui/PixelLayer.h"

#include <gtest/gtest.h>

#include <wx/dcscreen.h>
#include <wx/settings.h>

namespace {

// The height of a line of "Gy" in the font, as the toolkit lays it out.
int LineHeight(const wxFont& font)
{
    wxScreenDC dc;
    dc.SetFont(font);
    return dc.GetTextExtent("Gy").y;
}

} // namespace

// The default font's LOGFONT gives its character height, so whichever way
// the program draws with it, its text has the toolkit's own size; a cell
// height (positive) is the height of a line.
TEST(Font, TheDefaultFontsLogFontDrawsAtTheToolkitsSize)
{
    const int line = LineHeight(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    LOGFONT lf{};
    ASSERT_TRUE(GetDefaultGuiLogFont(&lf));
    ASSERT_LT(lf.lfHeight, 0);
    EXPECT_LT(-lf.lfHeight, line) << "a character is lower than a line";
    EXPECT_NEAR(PixelLayer::MeasureText("Gy", lf).cy, line, 1);
    EXPECT_NEAR(CharacterHeightOf(line), -lf.lfHeight, 1.5) << "the cell of a line holds the same character";

    for (LONG height : {lf.lfHeight, static_cast<LONG>(line)}) {
        SCOPED_TRACE(height);
        LOGFONT asked = lf;
        asked.lfHeight = height;
        CFont font;
        ASSERT_TRUE(font.CreateFontIndirect(&asked));
        EXPECT_NEAR(LineHeight(*reinterpret_cast<const wxFont*>(font.GetSafeHandle())), line, 1);
        LOGFONT back{};
        ASSERT_TRUE(GetObject(font, sizeof back, &back));
        EXPECT_NEAR(back.lfHeight, lf.lfHeight, 1) << "the same character height read back";
    }
}
