/*
 * Checks that fonts are derived from a default font read once into a holder, and that the visual
 * manager's caption fonts come from the holder of the application. InitDefaultFont has to run on a
 * holder before the factories work. They hand fonts out as raw pointers, which the caller must
 * delete. A separate test compares the ink of a text with its layout box.
 */
#include "platform/ui/SysColors.h"
#include "vrx/GdiPlusText.h"
#include "vrx/VRXFontTool.h"
#include "vrx/VRXVisualManager.h"
#include "vrx/VRXWinAppBase.h"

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
    // The real description goes back in, because the derived fonts are compared with it below.
    holder.m_logFont = first;

    EXPECT_EQ(CVRXFontTool::CreateFont(holder, nullptr, 12, FW_BOLD, 0), E_POINTER);
    // Escapement counts tenths of a degree, so 900 is a text turned by 90 degrees.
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
    // Points become pixels rounded to the nearest: at 96 dpi, (9 * 96 + 36) / 72 gives 12.
    EXPECT_EQ(lf.lfHeight, (9 * GetScreenDpi(LOGPIXELSY) + 36) / 72);
    EXPECT_EQ(lf.lfWeight, first.lfWeight); // weight 0 keeps the default's

    Gdiplus::Font* gdip = nullptr;
    ASSERT_EQ(CVRXFontTool::CreateGdiPlusFont(holder, &gdip, -20, FW_BOLD, 0), S_OK);
    std::unique_ptr<Gdiplus::Font> ownedGdip(gdip);
    // A negative LOGFONT height gives the character height; the GDI+ size is its absolute value.
    EXPECT_FLOAT_EQ(gdip->m_size, 20.0f);
    EXPECT_EQ(gdip->m_style & Gdiplus::FontStyleBold, Gdiplus::FontStyleBold);
}

TEST(VisualManager, CaptionFontIsMadeOncePerVariantFromTheApplicationsDefaultFont)
{
    CVRXVisualManager vm;
    EXPECT_EQ(vm.GetCaptionFont(true), nullptr); // no application
    // The manager is handed no reference: constructing the application is enough for it to be
    // found, so the check without one has to come first.
    CVRXWinAppBase app;
    EXPECT_EQ(vm.GetCaptionFont(true), nullptr); // its default font not read yet
    ASSERT_EQ(CVRXFontTool::InitDefaultFont(app.m_DefaultFont), S_OK);
    CFont* frame = vm.GetCaptionFont(true);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(vm.GetCaptionFont(true), frame);
    EXPECT_NE(vm.GetCaptionFont(false), frame); // each variant has its own
    LOGFONT lf;
    ASSERT_TRUE(frame->GetLogFont(&lf));
    EXPECT_EQ(lf.lfHeight, 12);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_STREQ(lf.lfFaceName, app.m_DefaultFont.m_logFont.lfFaceName);
}

TEST(InkMeasure, RealTextInkLiesInsideItsLayoutBox)
{
    Gdiplus::Bitmap bitmap(200, 60, 0xFFFFFFFF);
    Gdiplus::Graphics g(&bitmap);
    Gdiplus::Font font("Sans", 20);
    Gdiplus::PointF origin{10, 10};
    Gdiplus::RectF layout, ink;
    // Measured first, because MeasureStringInk changes the origin it is given.
    ASSERT_EQ(g.MeasureString("Melodara", &font, origin, nullptr, &layout), Gdiplus::Ok);
    ASSERT_EQ(MeasureStringInk(origin, ink, g, "Melodara", &font), Gdiplus::Ok);
    EXPECT_GT(ink.Width, 40);
    EXPECT_LT(ink.Width, layout.Width);
    EXPECT_LT(ink.Height, layout.Height); // no line spacing above and below the ink
    // The ink itself starts at the requested x. The origin gives way instead: with a side bearing
    // of 2 it would end at 8.
    EXPECT_FLOAT_EQ(ink.X, 10);
    EXPECT_LE(origin.X, 10); // moved left by the side bearing
}
