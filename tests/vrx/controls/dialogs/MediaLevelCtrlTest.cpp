/*
 * Tests the gauge that shows how full a medium is. Most checks need no window: type and level are
 * set on a bare object, ComputeLayout turns a size and a text height into bands and ticks, and
 * PlaceLabels then decides from measured widths which labels appear and where. The last test
 * creates the control, prints it into a memory bitmap and compares pixels with the positions the
 * layout tests establish.
 */
#include "vrx/controls/VrxMediaLevelCtrl.h"

#include "platform/ui/Font.h"
#include "platform/ui/Gdi.h"
#include "vrx/controls/VRXControlResources.h"

#include "ControlHost.h"

#include <gtest/gtest.h>

namespace {

using Gauge = CVrxMediaLevelCtrl;

struct Used {
    int left, right;
    COLORREF colour;
};

// Returns the filled part of a layout. The first three bands are passed over, and so are bands
// without width, so a level of 0 gives an empty list.
std::vector<Used> usedBands(const Gauge::Layout& layout)
{
    std::vector<Used> out;
    for (std::size_t i = 3; i < layout.bands.size(); ++i)
        if (layout.bands[i].right > layout.bands[i].left)
            out.push_back({layout.bands[i].left, layout.bands[i].right, layout.bands[i].colour});
    return out;
}

// COLORREF has red in the low byte, so yellow, red plus green, is 0x00FFFF.
constexpr COLORREF G = 0x00FF00, Y = 0x00FFFF, R = 0x0000FF;

} // namespace

TEST(MediaLevel, BandsAndOverfullByMediumAndLevel)
{
    RegisterControlResources();
    // At 900 pixels the CD scale has one pixel per unit: level 870 is green to 650, yellow to 860
    // and red for the last 10. At 450 pixels the DVD scale has ten units per pixel, so 4400 ends
    // at 440. The gauge counts as overfull once a red band appears.
    struct Case {
        int type, level, width;
        std::vector<Used> used;
        bool overfull;
    } cases[] = {
        {Gauge::CD, 700, 900, {{0, 650, G}, {650, 700, Y}}, false},
        {Gauge::CD, 870, 900, {{0, 650, G}, {650, 860, Y}, {860, 870, R}}, true},
        {Gauge::DVD, 4400, 450, {{0, 437, G}, {437, 440, R}}, true},
        {Gauge::CD, 1200, 900, {{0, 650, G}, {650, 860, Y}, {860, 900, R}}, true}, // beyond the scale end
        {Gauge::DVD_DL, 4000, 815, {{0, 400, G}}, false},
        {Gauge::CD, 0, 900, {}, false},
        {7, 860, 900, {{0, 650, G}, {650, 860, Y}}, false}, // other types use the CD scale
    };
    for (const Case& c : cases) {
        Gauge gauge; // never created nor shown
        gauge.SetMediaType(c.type, FALSE);
        gauge.SetLevel(c.level, FALSE);
        EXPECT_EQ(gauge.IsOverfull(), c.overfull) << c.type << " " << c.level;
        auto used = usedBands(gauge.ComputeLayout(c.width, 40, 13));
        // The sizes must agree before the loop indexes both lists with the same counter.
        ASSERT_EQ(used.size(), c.used.size()) << c.type << " " << c.level;
        for (std::size_t i = 0; i < used.size(); ++i) {
            EXPECT_EQ(used[i].left, c.used[i].left) << c.level << " band " << i;
            EXPECT_EQ(used[i].right, c.used[i].right) << c.level << " band " << i;
            EXPECT_EQ(used[i].colour, c.used[i].colour) << c.level << " band " << i;
        }
    }
}

TEST(MediaLevel, TicksLabelsAndTheirPlaces)
{
    RegisterControlResources();
    Gauge gauge;
    gauge.SetMediaType(Gauge::CD, FALSE);
    Gauge::Layout tall = gauge.ComputeLayout(900, 40, 13);
    ASSERT_TRUE(tall.labels);
    // The labels take the text height off the bottom: 40 - 13 = 27.
    EXPECT_EQ(tall.bandBottom, 27);
    // Ticks are 20 MB apart, as the sixth one reads 100 MB, so 900 MB takes 45 steps and 46 ticks.
    ASSERT_EQ(tall.ticks.size(), 46u);
    EXPECT_EQ(tall.ticks[0].label, "0 MB");
    EXPECT_EQ(tall.ticks[0].align, TA_LEFT);
    EXPECT_EQ(tall.ticks[5].label, "100 MB");
    EXPECT_TRUE(tall.ticks[1].label.empty());
    EXPECT_EQ(tall.ticks[1].top, 2);
    const Gauge::Tick& last = tall.ticks.back();
    EXPECT_EQ(last.label, "900 MB");
    EXPECT_EQ(last.align, TA_RIGHT);
    // A major tick covers two pixel columns; at the right edge both must still be below the width
    // of 900.
    EXPECT_LT(std::max(last.x[0], last.x[1]), 900) << "the last major tick stays inside";

    gauge.SetMediaType(Gauge::DVD, FALSE);
    EXPECT_EQ(gauge.ComputeLayout(450, 40, 13).ticks[5].label, "0.5 GB");

    Gauge::Layout low = gauge.ComputeLayout(450, 17, 13); // "Gy" + 4 does not fit
    EXPECT_FALSE(low.labels);
    EXPECT_EQ(low.bandBottom, 17);
    for (const auto& t : low.ticks)
        EXPECT_TRUE(t.label.empty());
}

// In the default font a CD gauge as wide as the burn form's labels every
// hundred megabytes; a narrow one keeps its ends. A label moves aside from
// its neighbours rather than touch them, and still spans its tick.
TEST(MediaLevel, LabelsKeepClearOfEachOtherAndSpanTheirTicks)
{
    RegisterControlResources();
    LOGFONT font{};
    ASSERT_TRUE(GetDefaultGuiLogFont(&font));
    Gauge gauge;
    gauge.SetMediaType(Gauge::CD, FALSE);
    // A shown of 0 means that the number of labels is not checked, as for the narrow gauge, where
    // just the two ends are certain.
    const struct {
        int width;
        std::size_t shown;
    } cases[] = {{540, 10}, {640, 10}, {900, 10}, {300, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const Gauge::Layout layout = gauge.ComputeLayout(c.width, 40, 17);
        // Widths run parallel to the ticks, with 0 for a tick that has no label, because
        // PlaceLabels matches them by index.
        std::vector<int> widths;
        for (const Gauge::Tick& t : layout.ticks)
            widths.push_back(t.label.empty() ? 0 : PixelLayer::MeasureText(t.label, font).cx);
        const std::vector<int> lefts = Gauge::PlaceLabels(layout.ticks, widths);
        std::vector<std::size_t> shown;
        // A negative left edge marks a tick whose label is not shown.
        for (std::size_t i = 0; i < lefts.size(); ++i)
            if (lefts[i] >= 0)
                shown.push_back(i);
        if (c.shown) {
            EXPECT_EQ(shown.size(), c.shown);
        }
        // Needed before front and back are used, and it also requires both end labels to be
        // distinct.
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown.front(), 0u);
        EXPECT_EQ(shown.back(), layout.ticks.size() - 1);
        EXPECT_EQ(lefts[shown.back()] + widths[shown.back()], layout.ticks.back().x[0]) << "the end label ends at the end";
        for (std::size_t k = 0; k < shown.size(); ++k) {
            const std::size_t i = shown[k];
            EXPECT_LE(lefts[i], layout.ticks[i].x[0]) << layout.ticks[i].label;
            EXPECT_GE(lefts[i] + widths[i], layout.ticks[i].x[0]) << layout.ticks[i].label;
            if (k > 0) {
                // Neighbours are compared among the shown labels, not among adjacent ticks: the
                // gap from the right edge of one to the left edge of the next is at least 6
                // pixels.
                EXPECT_GE(lefts[i] - (lefts[shown[k - 1]] + widths[shown[k - 1]]), 6) << layout.ticks[i].label;
            }
        }
    }
}

TEST(MediaLevel, PaintsTheBandsOverTheParentBackground)
{
    RegisterControlResources();
    ControlHost host(480, 80);
    Gauge gauge;
    ASSERT_TRUE(createChild(gauge, Gauge::kClassName, host, RECT{10, 10, 460, 50}));
    gauge.SetMediaType(Gauge::DVD, FALSE);
    gauge.SetLevel(4400, TRUE);
    MemoryDC memory(450, 40);
    // WM_PRINT makes the control paint its client area into the given device context, so the
    // result does not depend on what the screen shows.
    gauge.SendMessage(WM_PRINT, reinterpret_cast<WPARAM>(memory.GetHDC()), PRF_CLIENT);
    std::vector<std::uint32_t> px(450 * 40);
    memory.ReadPixels(px.data());
    // The top byte is masked off so that just the colour is compared.
    auto at = [&](int x, int y) { return px[std::size_t(y) * 450 + x] & 0xFFFFFF; };
    // At ten units per pixel the ticks are 10 pixels apart, so 200 is on a tick and 205 halfway to
    // the next. The level 4400 ends at 440, which puts 438 in the red band and 445 beyond the
    // filled part.
    EXPECT_EQ(at(205, 10), 0x00FF00u); // between ticks
    EXPECT_EQ(at(200, 10), 0u);        // a major tick
    EXPECT_EQ(at(438, 10), 0xFF0000u); // red, as 0xRRGGBB
    EXPECT_EQ(at(445, 10), 0xFFDCDCu); // the pale red free zone
    EXPECT_EQ(gauge.IsOverfull(), true);
}
