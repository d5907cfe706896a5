// The button collection's painting: each state's image with the magenta
// colour key, the disabled one grey.
#include "medialib/player/DSGMediaPlayerResources.h"
#include "medialib/player/VRXButtonCollection.h"

#include <gtest/gtest.h>

namespace {

// Takes the collection's events and does nothing with them, as only the painted pixels matter
// here.
int Ignore(void*, ButtonCollectionEvent*)
{
    return 0;
}

TEST(ButtonPaintTest, EachStateWithMagentaKeyedOutAndGreyWhenDisabled)
{
    RegisterMediaPlayerResources();
    ButtonCollection buttons(&Ignore, nullptr);
    ASSERT_EQ(S_OK, buttons.AddButton(IDB_MEDIAPLAYER_PLAY, false));
    // Brings button 0 into the wanted state, paints it on a fresh opaque background and enables it
    // again for the next call. The normal image has to be painted first, before the mouse is moved
    // onto the button.
    auto paint = [&](int state) {
        Gdiplus::Bitmap target(80, 22, 0xFF102030);
        if (state == CollectionButton::Disabled)
            buttons.SetEnabled(false, 0);
        else if (state == CollectionButton::Hover)
            buttons.MouseMove(POINT{10, 10});
        {
            // The inner block ends the Graphics before the bitmap is handed out and its pixels are
            // read.
            Gdiplus::Graphics g(&target);
            EXPECT_EQ(0, buttons.Paint(g));
        }
        buttons.SetEnabled(true, 0);
        return target;
    };
    Gdiplus::Bitmap normal = paint(CollectionButton::Normal);
    Gdiplus::Bitmap hover = paint(CollectionButton::Hover);
    Gdiplus::Bitmap grey = paint(CollectionButton::Disabled);
    EXPECT_EQ(0xFF102030u, normal.GetPixel(0, 0)); // the rounded corner is magenta, keyed out
    EXPECT_NE(normal.GetPixel(3, 15), hover.GetPixel(3, 15));
    Gdiplus::Color face(grey.GetPixel(3, 15));
    // Equal red, green and blue make a grey, whatever its brightness.
    EXPECT_TRUE(face.GetR() == face.GetG() && face.GetG() == face.GetB()) << std::hex << grey.GetPixel(3, 15);
    EXPECT_NE(normal.GetPixel(3, 15), grey.GetPixel(3, 15));
}

} // namespace
