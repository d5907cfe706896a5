#include "platform/ui/SysColors.h"
#include "vrx/VRXFontTool.h"

#include <gtest/gtest.h>

#include <memory>

TEST(FontTool, DefaultFontReadOnceAndFactoriesDeriveFromIt)
{
    VRXDefaultFont holder;
    CFont* font = nullptr;
    EXPECT_EQ(CVRXFontTool::CreateFont(holder, &font, 12, FW_BOLD, 0), E_FAIL); // not filled yet
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(CVRXFontTool::InitDefaultFont(holder), S_OK);
    LOGFONT first = holder.m_logFont;
    EXPECT_NE(first.lfHeight, 0);
    holder.m_logFont.lfWeight = 123; // a second call must not read the stock font again
    EXPECT_EQ(CVRXFontTool::InitDefaultFont(holder), S_FALSE);
    EXPECT_EQ(holder.m_logFont.lfWeight, 123);
    holder.m_logFont = first;

    EXPECT_EQ(CVRXFontTool::CreateFont(holder, nullptr, 12, FW_BOLD, 0), E_POINTER);
    ASSERT_EQ(CVRXFontTool::CreateFont(holder, &font, 12, FW_BOLD, 900), S_OK);
    std::unique_ptr<CFont> owned(font);
    LOGFONT lf;
    ASSERT_TRUE(font->GetLogFont(&lf));
    EXPECT_EQ(lf.lfHeight, 12);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfEscapement, 900);
    EXPECT_STREQ(lf.lfFaceName, first.lfFaceName);

    CFont* point = nullptr;
    ASSERT_EQ(CVRXFontTool::CreatePointFont(holder, &point, 9, 0, 0), S_OK);
    std::unique_ptr<CFont> ownedPoint(point);
    point->GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, (9 * GetScreenDpi(LOGPIXELSY) + 36) / 72);
    EXPECT_EQ(lf.lfWeight, first.lfWeight); // weight 0 keeps the default's

    Gdiplus::Font* gdip = nullptr;
    ASSERT_EQ(CVRXFontTool::CreateGdiPlusFont(holder, &gdip, -20, FW_BOLD, 0), S_OK);
    std::unique_ptr<Gdiplus::Font> ownedGdip(gdip);
    EXPECT_FLOAT_EQ(gdip->m_size, 20.0f);
    EXPECT_EQ(gdip->m_style & Gdiplus::FontStyleBold, Gdiplus::FontStyleBold);
}
