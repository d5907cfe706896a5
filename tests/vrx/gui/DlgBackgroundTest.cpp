/*
 * Checks how a background manager combines its own description with the global one held by the
 * visual manager singleton, both in the pixels it draws and in the banner height it reports. The
 * fixture registers small one-colour images once for the suite, and the tests add them as layers
 * to either description. The global description outlives a single test, so the fixture resets it
 * before and after each one.
 */
#include "platform/ui/Resources.h"
#include "vrx/VRXVisualManager.h"
#include "vrx/VrxDlgBackgroundMgr.h"

#include <gtest/gtest.h>

using namespace Gdiplus;

namespace {

enum : UINT { IDB_RED = 9310, IDB_BLUE = 9311, IDB_TALL = 9312 };
constexpr ARGB kRed = 0xFFD02020, kBlue = 0xFF2040D0, kGreen = 0xFF20A040, kFill = 0xFFC0C0C0;

ImagePixels square(ARGB colour, int width, int height)
{
    return ImagePixels{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, colour)};
}

// The global description of the visual manager, as a test sets it up.
struct GlobalBackground : ::testing::Test {
    static void SetUpTestSuite()
    {
        RegisterGeneratedImage(IDB_RED, "PNG", [] { return square(kRed, 10, 10); });
        RegisterGeneratedImage(IDB_BLUE, "PNG", [] { return square(kBlue, 10, 10); });
        RegisterGeneratedImage(IDB_TALL, "PNG", [] { return square(kGreen, 10, 60); });
    }
    void SetUp() override { global() = DlgBackgroundInfo(); }
    void TearDown() override { global() = DlgBackgroundInfo(); }
    static DlgBackgroundInfo& global() { return CVRXVisualManager::GetInstance().GlobalBackground(); }
};

// What the manager draws over 100 x 50 pixels.
Bitmap drawn(CVrxDlgBackgroundMgr& manager)
{
    // The canvas starts fully transparent, so a pixel that nothing paints reads 0. The case with
    // the parent's background only relies on that.
    Bitmap canvas(100, 50, 0);
    {
        // The inner block ends the Graphics before the bitmap is returned and read.
        Graphics g(&canvas);
        manager.Draw(g, Rect{0, 0, 100, 50});
    }
    return canvas;
}

} // namespace

TEST_F(GlobalBackground, OwnDescriptionsReplaceFillAndLayersOfTheGlobalOne)
{
    global().SetSolidColor(ColorrefFromArgb(kFill));
    global().AddPngLayer(IDB_RED, 0, 0, 0, 1, 0x00FFFFFF); // top left
    global().AddPngLayer(IDB_BLUE, 1, 0, 0, 1, 0x00FFFFFF); // top right
    struct Case {
        const char* what;
        // Edits the manager's own description just before drawing. The lambdas capture nothing, so
        // they convert to plain function pointers.
        void (*own)(DlgBackgroundInfo&);
        // The 10 x 10 layers cover x 0 to 9 on the left and x 90 to 99 on the right, so (2, 2) and
        // (95, 5) hit them while (50, 25) shows the fill.
        ARGB middle, topLeft, topRight, grip;
    };
    // In the second case the own blue layer takes the place of the global blue one, so the top
    // right shows the fill again. It also lies over the global red layer, which still exists, so
    // the top left is blue.
    const Case cases[] = {
        {"no own description: the global fill and layers", [](DlgBackgroundInfo&) {}, kFill, kRed, kBlue,
         0xFFFFFFFF},
        {"an own layer of the same id replaces the global one",
         [](DlgBackgroundInfo& own) { own.AddPngLayer(IDB_BLUE, 0, 0, 0, 1, 0x00FFFFFF); }, kFill, kBlue, kFill,
         0xFFFFFFFF},
        {"global layers switched off", [](DlgBackgroundInfo& own) { own.m_drawGlobalLayers = 0; }, kFill, kFill,
         kFill, 0xFFFFFFFF},
        {"an own fill", [](DlgBackgroundInfo& own) { own.SetSolidColor(ColorrefFromArgb(kGreen)); }, kGreen, kRed,
         kBlue, 0xFFFFFFFF},
        {"the parent's background only: no layers, no grip", [](DlgBackgroundInfo& own) { own.m_fillMode = 2; }, 0,
         0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVrxDlgBackgroundMgr manager(nullptr, TRUE);
        manager.m_resizeable = true;
        c.own(manager.m_info);
        Bitmap canvas = drawn(manager);
        EXPECT_EQ(canvas.GetPixel(50, 25), c.middle);
        EXPECT_EQ(canvas.GetPixel(2, 2), c.topLeft);
        EXPECT_EQ(canvas.GetPixel(95, 5), c.topRight);
        EXPECT_EQ(canvas.GetPixel(98, 48), c.grip); // the light dot of the size grip
    }
}

TEST_F(GlobalBackground, BannerHeightComesFromTopLayersThatAreBanners)
{
    struct Case {
        int mode;
        BYTE banner;
        BYTE allTopLayersAreBanners;
        int height;
    };
    // The image is 60 pixels high, so a layer that counts gives 60 and any other 0. Modes 2 and 8
    // do not count even with the banner flag. In mode 0 either the layer's flag or
    // m_allTopLayersAreBanners is enough.
    const Case cases[] = {
        {12, 1, 0, 60}, {0, 1, 0, 60}, {1, 1, 0, 60}, {6, 1, 0, 60}, {2, 1, 0, 0},
        {8, 1, 0, 0},   {0, 0, 0, 0},  {0, 0, 1, 60},
    };
    for (const Case& c : cases) {
        CVrxDlgBackgroundMgr manager(nullptr, TRUE);
        manager.m_info.m_allTopLayersAreBanners = c.allTopLayersAreBanners;
        // The offset of 7 is kept apart from the height: 60 is expected, not 67.
        manager.m_info.AddPngLayer(IDB_TALL, c.mode, 0, 7, c.banner, 0x00FFFFFF);
        int offset = -1;
        EXPECT_EQ(manager.GetBannerHeight(&offset), c.height) << c.mode << "/" << int(c.banner);
    }
    // The global description counts too; the own one wins a tie with its offset.
    global().AddPngLayer(IDB_TALL, 12, 0, 3, 1, 0x00FFFFFF);
    CVrxDlgBackgroundMgr manager(nullptr, TRUE);
    int offset = -1;
    EXPECT_EQ(manager.GetBannerHeight(&offset), 60);
    EXPECT_EQ(offset, 3);
    // The own layer is as tall as the global one, so only the offset, going from 3 to 9, tells
    // which of them was taken.
    manager.m_info.AddPngLayer(IDB_TALL, 0, 0, 9, 1, 0x00FFFFFF);
    EXPECT_EQ(manager.GetBannerHeight(&offset), 60);
    EXPECT_EQ(offset, 9);
}
