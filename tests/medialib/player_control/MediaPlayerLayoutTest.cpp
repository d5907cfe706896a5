// The media player's layout as tables: where the parts and buttons go for
// a style, the picture's proportions, and the seek bar's maths between
// positions and x.
#include "medialib/player/DSGMediaPlayerLayout.h"
#include "medialib/player/DSGMediaPlayerResources.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// Positions and durations count units of 100 nanoseconds, so one frame at 25 per second lasts
// 400000 of them.
constexpr LONGLONG kSecond = 10'000'000;
const Gdiplus::Rect kClient{0, 0, 400, 300};
// The expected values rest on these sizes: a seek bar 16 high, a button row 30 high, a thumb 11
// wide and 8 pixels for each cap of the bar.
const MediaPlayerImageSizes kSizes{16, 8, 8, 11, 16, 30};

std::string Text(const Gdiplus::Rect& r)
{
    return std::to_string(r.X) + "," + std::to_string(r.Y) + " " + std::to_string(r.Width) + "x" +
           std::to_string(r.Height);
}

// One row of the table. An empty change keeps the default style, a video of 0 x 0 gives a 4 : 3
// picture, and windowHeight is -1 when the window keeps its height. The rectangles are written the
// way Text() prints them.
struct LayoutCase {
    const char* name;
    std::function<void(MediaPlayerStyle&)> change;
    SIZE video;
    const char* title;
    const char* videoArea;
    const char* picture;
    const char* status;
    const char* seekBar;
    const char* row;
    int windowHeight;
    // Button id to its x, or -1 when hidden.
    std::map<int, int> buttons;
};

// The parts stack up from the bottom of the 300 pixels: the row starts at 300 - 30 = 270, the seek
// bar at 254 and the status line at 236. The title takes the top 18, and the video area gets what
// is left, 236 - 18 = 218. Without a video area nothing stretches, so the parts stack down from
// the top and end at 18 + 18 + 16 + 30 = 82, the new window height.
TEST(MediaPlayerLayoutTest, StylesPlaceTheirPartsAndButtons)
{
    // Buttons are 26 x 22, the full-screen button 16 x 16, the spacing 10.
    const std::map<int, int> row{{2, 10}, {3, 36}, {4, 62}, {5, 98}, {6, 124}, {0, 160}, {1, -1}, {8, -1}, {7, 2}};
    // Copies the default row and overrides the given ids, so a case lists only the buttons that
    // differ. In that row neighbours touch and groups stand a spacing apart: 62 + 26 + 10 = 98.
    auto with = [&row](std::map<int, int> changes) {
        std::map<int, int> out = row;
        for (auto [id, x] : changes)
            out[id] = x;
        return out;
    };
    // The picture keeps a pixel free above and below and is centred: 218 - 2 = 216 high makes 288
    // wide at 4 : 3, at x (400 - 288) / 2 = 56. At the right end of the row the full-screen button
    // stands at 400 - 10 - 16 = 374.
    const LayoutCase cases[] = {
        {"the default: snapshot hidden, full screen beside the status line", {}, {0, 0}, "0,0 400x18", "0,18 400x218",
         "56,19 288x216", "0,236 400x18", "0,254 400x16", "0,270 400x30", -1, row},
        {"a status line lower than the full-screen button hides it",
         [](MediaPlayerStyle& s) { s.statusHeight = 12; }, {0, 0}, "0,0 400x18", "0,18 400x224", "52,19 296x222",
         "0,242 400x12", "0,254 400x16", "0,270 400x30", -1, with({{7, -1}})},
        {"a 16 : 9 video", {}, {1024, 576}, "0,0 400x18", "0,18 400x218", "8,19 384x216", "0,236 400x18",
         "0,254 400x16", "0,270 400x30", -1, row},
        {"no video area: stacked from the top, the window shrinks",
         [](MediaPlayerStyle& s) { s.flags[MPF_VIDEO] = 0; }, {0, 0}, "0,0 400x18", "0,0 0x0", "0,0 0x0",
         "0,18 400x18", "0,36 400x16", "0,52 400x30", 82, row},
        {"no title, no status line: the full-screen button has no place",
         [](MediaPlayerStyle& s) { s.flags[MPF_TITLE] = 0, s.flags[MPF_STATUS] = 0; }, {0, 0}, "0,0 0x0",
         "0,0 400x254", "32,1 336x252", "0,254 400x0", "0,254 400x16", "0,270 400x30", -1, with({{7, -1}})},
        {"no previous and next: they take no room",
         [](MediaPlayerStyle& s) { s.flags[MPF_PREV_NEXT] = 0; }, {0, 0}, "0,0 400x18", "0,18 400x218",
         "56,19 288x216", "0,236 400x18", "0,254 400x16", "0,270 400x30", -1,
         with({{5, -1}, {6, -1}, {0, 98}})},
        {"full screen at the right end of the row",
         [](MediaPlayerStyle& s) { s.flags[MPF_FULLSCREEN_IN_ROW] = 1; }, {0, 0}, "0,0 400x18", "0,18 400x218",
         "56,19 288x216", "0,236 400x18", "0,254 400x16", "0,270 400x30", -1, with({{7, 374}})},
        {"the snapshot ends a spacing after its place",
         [](MediaPlayerStyle& s) { s.flags[MPF_SNAPSHOT] = 1; }, {0, 0}, "0,0 400x18", "0,18 400x218",
         "56,19 288x216", "0,236 400x18", "0,254 400x16", "0,270 400x30", -1, with({{8, 200}})},
        {"the snapshot in the row with full screen at its end",
         [](MediaPlayerStyle& s) { s.flags[MPF_SNAPSHOT] = 1, s.flags[MPF_FULLSCREEN_IN_ROW] = 1; }, {0, 0},
         "0,0 400x18", "0,18 400x218", "56,19 288x216", "0,236 400x18", "0,254 400x16", "0,270 400x30", -1,
         with({{8, 216}, {7, 374}})},
    };
    RegisterMediaPlayerResources();
    for (const LayoutCase& c : cases) {
        // Adds the case's name to each failure in this pass of the loop, since the checks are the
        // same lines for all cases.
        SCOPED_TRACE(c.name);
        MediaPlayerStyle style;
        // Calling an empty std::function throws, so the rows that keep the default style have to
        // be skipped here.
        if (c.change)
            c.change(style);
        ButtonCollection buttons(nullptr, nullptr);
        ASSERT_EQ(S_OK, MediaPlayerLayout::AddStyleButtons(style, buttons));
        MediaPlayerLayout layout;
        layout.Compute(kClient, style, kSizes, c.video, buttons);
        EXPECT_EQ(c.title, Text(layout.title));
        EXPECT_EQ(c.videoArea, Text(layout.video));
        // With no video area the picture has no meaning, so its expected text is not compared in
        // that case.
        if (layout.video.Height > 0) {
            EXPECT_EQ(c.picture, Text(layout.picture));
        }
        EXPECT_EQ(c.status, Text(layout.status));
        EXPECT_EQ(c.seekBar, Text(layout.seekBar));
        EXPECT_EQ(c.row, Text(layout.buttonRow));
        EXPECT_EQ(c.windowHeight, layout.windowHeight);
        for (auto [id, x] : c.buttons) {
            // A button's id is not its index in the collection; PlaceOf translates it for this
            // style.
            const CollectionButton* button = buttons.GetButton(style.PlaceOf(id));
            ASSERT_NE(nullptr, button) << "id " << id;
            EXPECT_EQ(x >= 0, button->visible != 0) << "id " << id;
            // The x counts only for a button that is shown; a hidden one may have any rectangle.
            if (x >= 0 && button->visible) {
                EXPECT_EQ(x, button->rect.X) << "id " << id;
            }
        }
    }
}

// Vertical centring: 22 pixels in the row of 30 leave 4 above, so y is 274, and the 16 pixels of
// the full-screen button in the status line of 18 leave 1, so y is 237.
TEST(MediaPlayerLayoutTest, ButtonsAreCentredInTheRowAndThePairSharesItsPlace)
{
    RegisterMediaPlayerResources();
    MediaPlayerStyle style;
    ButtonCollection buttons(nullptr, nullptr);
    ASSERT_EQ(S_OK, MediaPlayerLayout::AddStyleButtons(style, buttons));
    MediaPlayerLayout layout;
    layout.Compute(kClient, style, kSizes, {0, 0}, buttons);
    EXPECT_EQ("10,274 26x22", Text(buttons.GetButtonRect(style.PlaceOf(MPB_PLAY))));
    EXPECT_EQ(Text(buttons.GetButtonRect(style.PlaceOf(MPB_MUTED))),
              Text(buttons.GetButtonRect(style.PlaceOf(MPB_SOUND_ON))));
    EXPECT_EQ("2,237 16x16", Text(buttons.GetButtonRect(style.PlaceOf(MPB_FULLSCREEN))));
}

// The seek bar's maths needs only the image sizes and the bar's rectangle, so these tests set both
// by hand and never call Compute.
class SeekBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        layout.images = kSizes;
        layout.seekBar = {0, 254, 400, 16}; // 384 pixels between the caps
    }
    MediaPlayerLayout layout;
};

// The centre runs from 8 to 392: half of the duration gives 8 + 384 / 2 = 200. A duration of 0
// must not be divided by and puts the thumb at the left. The thumb's 11 pixels leave 5 on either
// side of the centre, hence the X of centre - 5.
TEST_F(SeekBarTest, ThumbStandsAtTheFractionClampedAndAtTheLeftWithoutDuration)
{
    struct {
        LONGLONG position, duration;
        int centre;
    } cases[] = {
        {0, 10 * kSecond, 8},      {5 * kSecond, 10 * kSecond, 200}, {10 * kSecond, 10 * kSecond, 392},
        {-kSecond, 10 * kSecond, 8}, {20 * kSecond, 10 * kSecond, 392}, {5 * kSecond, 0, 8},
    };
    for (const auto& c : cases) {
        layout.PlaceThumb(c.position, c.duration);
        EXPECT_EQ(c.centre, layout.ThumbCentre(c.position, c.duration)) << c.position << " of " << c.duration;
        EXPECT_EQ(c.centre - 5, layout.thumb.X);
        EXPECT_EQ(11, layout.thumb.Width);
    }
}

// Pixel 201 is 193 / 384 of 10 seconds, 5.026 s or 125.65 frames, and the part of a frame is
// dropped. In a fine drag the distance from the anchor is divided by the scale: 200 + 100 / 10 =
// 210, which is 5.26 s and comes down to frame 131, 5.24 s. An anchor of -1 means there is none.
TEST_F(SeekBarTest, PositionFromXClampsRoundsToFramesAndDragsFinely)
{
    struct {
        const char* name;
        int x, scale, anchor;
        LONGLONG duration;
        double frameRate;
        LONGLONG position;
    } cases[] = {
        {"the left end", 8, 1, -1, 10 * kSecond, 25, 0},
        {"the middle", 200, 1, -1, 10 * kSecond, 25, 5 * kSecond},
        {"the right end", 392, 1, -1, 10 * kSecond, 25, 10 * kSecond},
        {"left of the bar", -30, 1, -1, 10 * kSecond, 25, 0},
        {"right of the bar", 900, 1, -1, 10 * kSecond, 25, 10 * kSecond},
        {"down to a whole frame", 201, 1, -1, 10 * kSecond, 25, 5 * kSecond},
        {"frame rate 0 counts as 25", 201, 1, -1, 10 * kSecond, 0, 5 * kSecond},
        {"10 frames a second", 210, 1, -1, 10 * kSecond, 10, 52 * kSecond / 10},
        {"fine: a tenth of the way from the anchor", 300, 10, 200, 10 * kSecond, 25, 524 * kSecond / 100},
        {"fine without anchor is plain", 300, 10, -1, 10 * kSecond, 25, 76 * kSecond / 10},
        {"no duration", 200, 1, -1, 0, 25, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.position, layout.PositionFromX(c.x, c.scale, c.anchor, c.duration, c.frameRate)) << c.name;
}

TEST_F(SeekBarTest, ThumbAndPositionRoundTripWithinAPixel)
{
    const LONGLONG duration = 10 * kSecond;
    // The way there rounds to a pixel and the way back drops to a whole frame, so the tolerance is
    // the sum of both, about 0.066 s. For example 3.7 s stands at x 150 and comes back as 3.68 s.
    const LONGLONG pixel = duration / 384 + MediaPlayerLayout::FrameDuration(25);
    for (LONGLONG position : {LONGLONG{0}, kSecond, 37 * kSecond / 10, 5 * kSecond, 9 * kSecond, duration}) {
        LONGLONG back = layout.PositionFromX(layout.ThumbCentre(position, duration), 1, -1, duration, 25);
        EXPECT_NEAR(double(position), double(back), double(pixel)) << position;
    }
}

// At width 16 the travel is 0 and below that it is negative. Neither may reach a division or a
// wrong sign: the position is 0 and the thumb stays centred at the left cap.
TEST_F(SeekBarTest, ABarNoWiderThanItsCapsGivesZero)
{
    for (int width : {16, 10, 0}) {
        layout.seekBar.Width = width;
        EXPECT_EQ(0, layout.PositionFromX(12, 1, -1, 10 * kSecond, 25)) << width;
        layout.PlaceThumb(5 * kSecond, 10 * kSecond);
        EXPECT_EQ(8 - 5, layout.thumb.X);
    }
}

TEST(MediaPlayerFrameTest, FrameDurationFallsBackTo25PerSecond)
{
    EXPECT_EQ(400000, MediaPlayerLayout::FrameDuration(25));
    EXPECT_EQ(400000, MediaPlayerLayout::FrameDuration(0));
    // 10000000 / 23.976 is 417083.75, so the result is rounded, not cut off.
    EXPECT_EQ(417084, MediaPlayerLayout::FrameDuration(23.976));
}

} // namespace
