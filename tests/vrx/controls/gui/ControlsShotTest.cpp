/*
 * Builds a dialog with a generated logo, buttons, labels and sliders, takes a screen shot of it
 * and checks three pixels. The logo and the window class are registered before anything uses them,
 * and the sound level is set before the volume slider is initialised. The pixel positions follow
 * from the rectangles the controls are created with, so moving a control means changing them too.
 */
#include "platform/ui/Resources.h"
#include "platform/ui/SysColors.h"
#include "vrx/controls/VRXButton.h"
#include "vrx/controls/VRXSliderCtrl.h"
#include "vrx/controls/VRXStaticBmp.h"
#include "vrx/controls/VolumeCtrl.h"

#include "support/PrivateSoundServer.h"
#include "ControlTesting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr UINT IDB_SHOT_LOGO = 9420;
// Opaque magenta as 0xAARRGGBB, the same colour as the RGB(255, 0, 255) given to the logo control
// as transparent.
constexpr std::uint32_t kKey = 0xFFFF00FF;

// A small waveform logo on the transparent colour: bars in a blue to
// orange run, as a level meter draws them.
ImagePixels logo()
{
    // 22 bars at a pitch of 6 make the 132 columns.
    const int width = 132, height = 44;
    ImagePixels p{width, height, std::vector<std::uint32_t>(std::size_t(width) * height, kKey)};
    for (int bar = 0; bar < 22; ++bar) {
        // The level stays between 0.25 and 0.95, so no bar is empty or taller than the image. Bar
        // 0 has sine 0 and level 0.25, which gives 11 of the 44 rows.
        double level = 0.25 + 0.7 * std::fabs(std::sin(bar * 0.55)) * (1.0 - bar / 40.0);
        int barHeight = static_cast<int>(level * height);
        // No channel leaves its byte, which would spill into its neighbour: the last bar, 21,
        // gives red 221, green 159 and blue 40.
        std::uint32_t r = 0x20 + bar * 9, g = 0x60 + bar * 3, b = 0xD0 - bar * 8;
        std::uint32_t colour = 0xFF000000 | (r << 16) | (g << 8) | b;
        // Centred vertically: the 11 rows of bar 0 run from 16 to 26. Each bar is 4 columns wide
        // with a gap of 2, so the last one ends at column 129 and columns 130 and 131 keep the key
        // colour.
        for (int y = (height - barHeight) / 2; y < (height + barHeight) / 2; ++y)
            for (int x = bar * 6; x < bar * 6 + 4; ++x)
                p.pixels[std::size_t(y) * width + x] = colour;
    }
    return p;
}

LRESULT dialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // TRUE tells the system that the background is erased, so the default handling is left out.
    return EraseWith(hwnd, message, wParam, GetSysColor(COLOR_BTNFACE)) ? TRUE
                                                                        : DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace

TEST(ControlsShot, LogoButtonsAndSlidersAsAUserSeesThem)
{
    PrivateSoundServer server;
    RegisterGeneratedImage(IDB_SHOT_LOGO, "PNG", &logo);
    RegisterWindowClass("ControlsShotDialog", &dialogProc);
    HWND hwnd = CreateWindowEx(0, "ControlsShotDialog", "Controles", WS_POPUP | WS_CAPTION | WS_SYSMENU, 150, 150,
                               340, 250, nullptr, 0, nullptr);
    ASSERT_NE(hwnd, nullptr);
    CWnd* dialog = CWnd::FromHandle(hwnd);
    const DWORD child = WS_CHILD | WS_VISIBLE;

    CVRXStaticBmp logoStatic;
    logoStatic.m_bAutoSize = true;
    logoStatic.m_bTransparent = true;
    logoStatic.m_crTransparent = RGB(255, 0, 255);
    ASSERT_TRUE(logoStatic.Create("Static", "", child | SS_BITMAP, RECT{15, 12, 200, 60}, dialog, 1));
    ASSERT_EQ(logoStatic.SetBitmap(IDB_SHOT_LOGO), S_OK);

    CVRXButton ok, cancel, normalise, mp3, ogg;
    ASSERT_TRUE(ok.Create("Button", "&Aceptar", child | BS_DEFPUSHBUTTON, RECT{240, 12, 325, 38}, dialog, 2));
    ASSERT_TRUE(cancel.Create("Button", "Cancelar", child | BS_PUSHBUTTON, RECT{240, 44, 325, 70}, dialog, 3));
    ASSERT_TRUE(normalise.Create("Button", "Normalizar volumen", child | BS_AUTOCHECKBOX, RECT{15, 72, 200, 92},
                                 dialog, 4));
    // WS_GROUP starts the radio group here; Ogg Vorbis without it belongs to the same group.
    ASSERT_TRUE(mp3.Create("Button", "MP3", child | BS_AUTORADIOBUTTON | WS_GROUP, RECT{15, 96, 100, 116}, dialog, 5));
    ASSERT_TRUE(ogg.Create("Button", "Ogg Vorbis", child | BS_AUTORADIOBUTTON, RECT{110, 96, 220, 116}, dialog, 6));
    normalise.SendMessage(BM_SETCHECK, BST_CHECKED);
    mp3.SendMessage(BM_SETCHECK, BST_CHECKED);

    CWnd quality, off, speakers;
    ASSERT_TRUE(quality.Create("Static", "Calidad", child | SS_LEFT, RECT{15, 128, 90, 146}, dialog, 7));
    ASSERT_TRUE(off.Create("Static", "Inactivo", child | SS_LEFT, RECT{15, 158, 90, 176}, dialog, 8));
    ASSERT_TRUE(speakers.Create("Static", "Volumen", child | SS_LEFT, RECT{15, 188, 90, 206}, dialog, 9));
    CVRXSliderCtrl slider, disabled;
    CVolumeCtrl volume;
    ASSERT_TRUE(slider.Create("msctls_trackbar32", "", child, RECT{95, 124, 325, 150}, dialog, 10));
    ASSERT_TRUE(disabled.Create("msctls_trackbar32", "", child, RECT{95, 154, 325, 180}, dialog, 11));
    ASSERT_TRUE(volume.Create("msctls_trackbar32", "", child, RECT{95, 184, 325, 210}, dialog, 12));
    slider.SendMessage(TBM_SETPOS, TRUE, 65);
    disabled.SendMessage(TBM_SETPOS, TRUE, 30);
    disabled.EnableWindow(FALSE);
    // Without a sound server the level is not set, but the test goes on, as no checked pixel lies
    // on the volume slider.
    if (server.Started())
        server.Pactl("set-sink-volume ci_sink 70%");
    volume.Init();

    ShowWindow(hwnd, SW_SHOW);
    RECT channel{};
    slider.SendMessage(TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    // The channel rectangle is relative to the slider, whose corner is at 95, 124 in the dialog.
    // Four pixels before the channel's right end is well past the thumb at 65.
    POINT inChannel{95 + channel.right - 4, 124 + (channel.top + channel.bottom) / 2};
    wxImage shot = ScreenShotOfClient(hwnd, 340, 250, artifactPath("controls.png"), [&](const wxImage& s) {
        return ShotPixel(s, inChannel.x, inChannel.y) == 0x808080 &&
               ShotPixel(s, 15 + 131, 12 + 2) == GetSysColor(COLOR_BTNFACE);
    });
    ASSERT_TRUE(shot.IsOk());
    EXPECT_EQ(ShotPixel(shot, inChannel.x, inChannel.y), COLORREF(0x808080));
    // The disabled slider has the same size and lies 30 pixels lower (154 against 124), so this is
    // the same point of its channel.
    EXPECT_EQ(ShotPixel(shot, inChannel.x, inChannel.y + 30), COLORREF(0xC8C8C8)); // the disabled one
    // The logo's last column, 131, lies right of the last bar.
    EXPECT_EQ(ShotPixel(shot, 15 + 131, 12 + 2), GetSysColor(COLOR_BTNFACE)); // the logo's key shows the dialog
    DestroyWindow(hwnd);
}
