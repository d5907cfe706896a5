/*
 * Checks that the measuring function returns the width of the widest text in the default GUI font,
 * even when the window has another font set, and 0 for an empty list. The expected width is
 * measured with wxWidgets at run time, so no pixel number is fixed here.
 */
#include "platform/ui/Font.h"
#include "vrx/VRXStringWidth.h"

#include <gtest/gtest.h>

#include <wx/dcscreen.h>
#include <wx/settings.h>

namespace {

int defaultFontWidth(const char* text)
{
    wxScreenDC dc;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    return dc.GetTextExtent(text).x;
}

} // namespace

TEST(StringWidth, WidestTextInTheContextsDefaultFont)
{
    CStringArray texts;
    texts.Add("a");
    texts.Add("wide text");
    CStringArray none;

    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, "Static", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 50}, nullptr, 0));
    LOGFONT lf{};
    lf.lfHeight = -60;
    lf.lfWeight = FW_BOLD;
    CFont large;
    ASSERT_TRUE(large.CreateFontIndirect(&lf));
    wnd.SetFont(large); // the window's own font does not count

    const int want = defaultFontWidth("wide text");
    ASSERT_GT(want, defaultFontWidth("a"));
    EXPECT_EQ(GetMaxStringWidth(&wnd, texts), want);
    EXPECT_EQ(GetMaxStringWidth(nullptr, texts), want); // the desktop's context
    EXPECT_EQ(GetMaxStringWidth(&wnd, none), 0);

    wxScreenDC dc;
    // The cast relies on the font handle being a pointer to a wxFont on this platform layer.
    dc.SetFont(*reinterpret_cast<wxFont*>(static_cast<HFONT>(large)));
    EXPECT_GT(dc.GetTextExtent("wide text").x, want); // the large font would have measured more
}
