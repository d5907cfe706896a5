/*
 * Checks that a window placement recognises whether it lies on one of the given screens, and that
 * it survives being saved to a profile section and loaded again. The screen test works on plain
 * rectangles passed in, so it needs no real monitors. The profile test depends on the fixture
 * having chosen the profile root first.
 */
#include "vrx/VRXWindowPlacement.h"

#include "platform/win/Profile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class VRXWindowPlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both folders point into this test's own temporary directory, and are set before
        // SetProfileRoot so that the root is chosen with them in place.
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        setenv("MELODARA_MACHINE_DIR", config.file("machine").c_str(), 1);
        ASSERT_TRUE(SetProfileRoot("Varnholt Media", "Melodara Audio Studio"));
    }
    TempDir config;
};

TEST_F(VRXWindowPlacementTest, OnScreenTest)
{
    std::vector<RECT> primary = {{0, 0, 1280, 1024}};
    // The second screen lies left of the primary one, at negative x. The window from -2000 to
    // -1000 overlaps it between -1920 and -1000, which is enough to count.
    std::vector<RECT> two = {{0, 0, 1280, 1024}, {-1920, 0, 0, 1080}};
    struct Case {
        RECT normal;
        bool onPrimary, onTwo;
    } cases[] = {
        {{100, 100, 400, 300}, true, true},
        {{-2000, 0, -1000, 600}, false, true},  // on the left screen only
        {{-3000, 0, -2500, 600}, false, false}, // beyond every screen
        {{1280, 0, 1600, 400}, false, false},   // touching the edge is not on it
        {{1270, 1010, 1600, 1400}, true, true}, // a corner on screen
    };
    for (const Case& c : cases) {
        CVRXWindowPlacement wp;
        wp.rcNormalPosition = c.normal;
        EXPECT_EQ(wp.IsOnScreen(primary), c.onPrimary) << c.normal.left;
        EXPECT_EQ(wp.IsOnScreen(two), c.onTwo) << c.normal.left;
    }
}

TEST_F(VRXWindowPlacementTest, RoundTripThroughTheProfile)
{
    CVRXWindowPlacement fresh;
    // Three 4-byte fields, two 8-byte points and one 16-byte rectangle: 12 + 16 + 16 = 44.
    EXPECT_EQ(fresh.length, 44u);
    EXPECT_EQ(fresh.showCmd, CVRXWindowPlacement::kNotRead);

    CVRXWindowPlacement saved;
    saved.flags = 0;
    saved.showCmd = SW_SHOWMAXIMIZED;
    saved.ptMinPosition = {-1, -2};
    saved.ptMaxPosition = {3, 4};
    saved.rcNormalPosition = {10, 20, 610, 420};
    saved.Save("PosDlgSearchStation");
    // The profile hands integers back unsigned, so a negative coordinate needs the cast to become
    // -2 again.
    EXPECT_EQ(static_cast<int>(GetProfileInt("PosDlgSearchStation", "wp.ptMinPosition.y", 0)), -2);
    EXPECT_EQ(GetProfileInt("PosDlgSearchStation", "wp.right", 0), 610u);

    CVRXWindowPlacement loaded;
    loaded.Load("PosDlgSearchStation");
    EXPECT_EQ(loaded.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    EXPECT_EQ(loaded.ptMinPosition.x, -1);
    EXPECT_EQ(loaded.ptMaxPosition.y, 4);
    EXPECT_EQ(loaded.rcNormalPosition.left, 10);
    EXPECT_EQ(loaded.rcNormalPosition.bottom, 420);

    // A section with only some values changes only those fields.
    WriteProfileInt("Partial", "wp.left", 77);
    // Starting from a copy gives the fields known values: left goes from 10 to 77 while right
    // stays at 610.
    CVRXWindowPlacement partial = saved;
    partial.Load("Partial");
    EXPECT_EQ(partial.rcNormalPosition.left, 77);
    EXPECT_EQ(partial.rcNormalPosition.right, 610);
    EXPECT_EQ(partial.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
}

} // namespace
