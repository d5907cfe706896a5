/*
 * Checks the sliders as real child windows of a plain coloured canvas. One test paints a slider in
 * both enabled states, compares single pixels with the expected colours and counts the draw
 * messages that the canvas procedure collects in a global list. The other two run the volume
 * slider, first with no sound server to reach and then against a private PulseAudio server, where
 * changes are followed both from the sink to the slider and from a click back to the sink.
 */
#include "vrx/controls/VRXSliderCtrl.h"
#include "vrx/controls/VolumeCtrl.h"

#include "support/PrivateSoundServer.h"
#include "ControlTesting.h"

#include <gtest/gtest.h>

#include <pulse/volume.h>

#include <vector>

namespace {

constexpr COLORREF kCanvas = RGB(0x20, 0xA0, 0x40);
// The wParam of each draw message, in order of arrival. It is global because a window procedure
// has no object to keep it in, so it has to be cleared before each count.
std::vector<WPARAM> g_drawnFrom;

LRESULT canvasProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_VRXSLIDER_DRAWN)
        g_drawnFrom.push_back(wParam);
    return EraseWith(hwnd, message, wParam, kCanvas) ? TRUE : DefWindowProc(hwnd, message, wParam, lParam);
}

// A COLORREF holds blue in its high byte and red in its low one, while the painted pixels have red
// on top: kCanvas is 0x40A020 as a COLORREF and 0x20A040 here.
std::uint32_t rgb(COLORREF c)
{
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

struct Sliders : ::testing::Test {
    static void SetUpTestSuite() { RegisterWindowClass("SliderTestCanvas", &canvasProc); }
    void SetUp() override
    {
        // Created without WS_VISIBLE: painting into pixels needs no shown window, and the test
        // that really clicks shows the canvas itself.
        canvas = CreateWindowEx(0, "SliderTestCanvas", "", WS_POPUP, 100, 100, 300, 120, nullptr, 0, nullptr);
        ASSERT_NE(canvas, nullptr);
        g_drawnFrom.clear();
    }
    void TearDown() override { DestroyWindow(canvas); }
    HWND canvas = nullptr;
};

} // namespace

TEST_F(Sliders, TheChannelShowsItsColourOfTheStateAndEveryDrawIsToldToTheParent)
{
    struct Case {
        bool enabled;
        COLORREF channel;
    };
    for (const Case& c : {Case{true, 0x808080}, Case{false, 0xC8C8C8}}) {
        SCOPED_TRACE(c.enabled ? "enabled" : "disabled");
        g_drawnFrom.clear();
        CVRXSliderCtrl slider;
        ASSERT_TRUE(slider.Create("msctls_trackbar32", "", WS_CHILD, RECT{10, 10, 210, 40}, CWnd::FromHandle(canvas), 1));
        slider.SendMessage(TBM_SETRANGEMAX, FALSE, 100);
        slider.SendMessage(TBM_SETPOS, FALSE, 0); // the thumb at the left end
        slider.EnableWindow(c.enabled);
        std::vector<std::uint32_t> pixels = PaintedPixels(slider, 200, 30, true);
        RECT channel{}, thumb{};
        slider.SendMessage(TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
        slider.SendMessage(TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        int channelY = (channel.top + channel.bottom) / 2;
        // Pixels lie row by row, 200 to a row, so a point is y * 200 + x. Column 150 is well clear
        // of the thumb at the left end.
        EXPECT_EQ(pixels[channelY * 200 + 150], rgb(c.channel));
        int thumbX = (thumb.left + thumb.right) / 2, thumbY = (thumb.top + thumb.bottom) / 2;
        EXPECT_EQ(pixels[thumbY * 200 + thumbX], 0xFFFFFFu); // the white round thumb
        EXPECT_EQ(pixels[thumb.top * 200 + thumb.left], rgb(kCanvas)); // its corner shows the parent
        EXPECT_EQ(pixels[2 * 200 + 150], rgb(kCanvas));
        // Prepaint and the three items, each told with the slider object.
        ASSERT_EQ(g_drawnFrom.size(), 4u);
        for (WPARAM from : g_drawnFrom)
            EXPECT_EQ(from, reinterpret_cast<WPARAM>(&slider));
    }
}

TEST_F(Sliders, WithoutASoundServerTheVolumeSliderIsDisabled)
{
    // Made before the variable is set, so that the unreachable address below replaces whatever the
    // constructor may have put there.
    PrivateSoundServer keepsTheEnvironment;
    ::setenv("PULSE_SERVER", "unix:/nonexistent/melodara-no-server", 1);
    CVolumeCtrl volume;
    ASSERT_TRUE(volume.Create("msctls_trackbar32", "", WS_CHILD, RECT{10, 10, 210, 40}, CWnd::FromHandle(canvas), 1));
    EXPECT_FALSE(volume.Init());
    EXPECT_FALSE(volume.IsWindowEnabled());
}

TEST_F(Sliders, TheVolumeSliderFollowsTheSinkAndSetsItKeepingTheBalance)
{
    PrivateSoundServer server;
    if (!server.Started())
        GTEST_SKIP() << "no PulseAudio here";
    server.Pactl("set-sink-volume ci_sink 40% 20%");
    CVolumeCtrl volume;
    ASSERT_TRUE(volume.Create("msctls_trackbar32", "", WS_CHILD | WS_VISIBLE, RECT{10, 10, 210, 40},
                              CWnd::FromHandle(canvas), 1));
    ASSERT_TRUE(volume.Init());
    EXPECT_TRUE(volume.IsWindowEnabled());
    EXPECT_EQ(volume.SendMessage(TBM_GETRANGEMIN), 0);
    EXPECT_EQ(volume.SendMessage(TBM_GETRANGEMAX), LRESULT(PA_VOLUME_NORM));
    EXPECT_EQ(volume.SendMessage(TBM_GETPOS), LRESULT(PA_VOLUME_NORM * 4 / 10)); // the loudest channel

    // A change made elsewhere moves the slider.
    server.Pactl("set-sink-volume ci_sink 30% 15%");
    LRESULT expected = PA_VOLUME_NORM * 3 / 10;
    wxStopWatch watch;
    // The change arrives through events, so they are pumped until the position matches or five
    // seconds pass; the check after the loop reports a timeout.
    while (volume.SendMessage(TBM_GETPOS) != expected && watch.Time() < 5000)
        pump(20);
    EXPECT_EQ(volume.SendMessage(TBM_GETPOS), expected);

    // A click right of the thumb moves it a page up and sets the volume.
    ShowWindow(canvas, SW_SHOW);
    pump(300);
    LRESULT page = volume.SendMessage(TBM_GETPAGESIZE);
    ASSERT_TRUE(ClickAt(volume, 180, 15, [&] { return volume.SendMessage(TBM_GETPOS) != expected; }));
    // From 30 % the position is 19660 of 65536; a page of about 13107 brings it to about 32767,
    // which shows as 50 %. The quieter channel keeps its half, going from 15 % to 25 %.
    EXPECT_EQ(volume.SendMessage(TBM_GETPOS), expected + page);
    EXPECT_EQ(server.SinkPercents(), "50% 25%"); // 30 % plus a fifth of the range, the balance kept
}
