// The editor control's window: the waveform of a document, a selection
// made by a real drag of the pointer, zoom, and what the screen shows.
#include "platform/audiocontrols/AudioEditorControl.h"
#include "platform/com/Apartment.h"
#include "platform/com/ComPtr.h"
#include "platform/win/WideText.h"
#include "support/TempDir.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A COLORREF holds red in its lowest byte, so kSelection, 0xB3E6FC, is red 252, green 230 and blue
// 179.
constexpr COLORREF kBack = 0xF0F0F0;
constexpr COLORREF kSelection = 0xB3E6FC;
constexpr COLORREF kWave = 0x808080;

// The tolerance is under 12 in each channel. kBack and kSelection still stay apart, because their
// blue values, 240 and 179, differ by 61.
bool Near(const wxImage& shot, int x, int y, COLORREF c)
{
    const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    return std::abs(shot.GetRed(x, y) - r) < 12 && std::abs(shot.GetGreen(x, y) - g) < 12 &&
           std::abs(shot.GetBlue(x, y) - b) < 12;
}

class AudioEditorWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // The length of four seconds matters: the tests turn pixels into frames with 4 * 44100
        // frames over the window's 640 pixels.
        std::system(("sox -n -r 44100 -c 2 -b 16 '" + dir.file("song.wav") +
                     "' synth 4 sine 220 sine 330 tremolo 1.5 80 gain -2 2>/dev/null").c_str());
        ASSERT_TRUE(parent.CreateEx(0, "Static", "", WS_POPUP | WS_VISIBLE, RECT{40, 40, 680, 320}, nullptr, 0));
        editor = ComPtr<CAudioEditor2>::Adopt(new CAudioEditor2);
        RECT at{0, 0, 640, 280};
        ASSERT_EQ(editor->CreateControlWindow(parent.m_hWnd, &at, 1094, WS_CHILD | WS_VISIBLE, &window), S_OK);
        ComPtr<IAudioEditorColours> colours;
        ASSERT_EQ(editor->get_Colours(colours.Put()), S_OK);
        colours->put_BackColor(LONG(kBack));
        colours->put_SelectionColor(LONG(kSelection));
        colours->put_RulerColor(0xCDCDCD);
        colours->put_LineColor(0xCDCDCD);
        colours->put_WaveColor(LONG(kWave));
        colours->put_SelectionEdgeColor(0xB3E6FC);
        ASSERT_EQ(editor->Open(ToWideText(dir.file("song.wav")).c_str(), 0), S_OK);
        pump(100);
    }
    void TearDown() override
    {
        // The control is released while its parent window still exists, and both go before the
        // apartment is closed.
        editor.Reset();
        parent.DestroyWindow();
        CoUninitialize();
    }

    // Moves the real pointer, so the window is raised first and events are pumped after each step.
    // A drag from 160 to 161 serves the tests as a click.
    void Drag(int fromX, int toX, int y)
    {
        wxWindow* widget = WxWidgetOf(window);
        wxGetTopLevelParent(widget)->Raise();
        pump(60);
        wxUIActionSimulator sim;
        sim.MouseMove(widget->ClientToScreen(wxPoint(fromX, y)));
        pump(40);
        sim.MouseDown();
        pump(40);
        for (int x = fromX; x <= toX; x += 40) {
            sim.MouseMove(widget->ClientToScreen(wxPoint(x, y)));
            pump(20);
        }
        // The loop goes in steps of 40 and can stop short of toX: from 160 to 161 it visits only
        // 160. This move makes the end exact.
        sim.MouseMove(widget->ClientToScreen(wxPoint(toX, y)));
        pump(40);
        sim.MouseUp();
        pump(60);
    }

    TempDir dir;
    CWnd parent;
    ComPtr<CAudioEditor2> editor;
    HWND window = nullptr;
};

TEST_F(AudioEditorWindowTest, ADragSelectsAndTheScreenShowsIt)
{
    Drag(160, 400, 150);
    // A copy of the range, so it still tells what was selected after the cut below.
    const AudioDocument::Range selection = editor->Document().Selection();
    // This is 275.625 frames a pixel, so pixels 160 and 400 stand for frames 44100 and 110250,
    // each allowed two pixels of error.
    const double framesPerPixel = 4 * 44100 / 640.0;
    EXPECT_NEAR(double(selection.start), 160 * framesPerPixel, 2 * framesPerPixel);
    EXPECT_NEAR(double(selection.end), 400 * framesPerPixel, 2 * framesPerPixel);

    const wxImage shot = ScreenShotOfClient(window, 640, 280, artifactPath("audio-editor.png"),
                                            [](const wxImage& s) { return Near(s, 300, 30, kSelection); });
    ASSERT_TRUE(shot.IsOk());
    EXPECT_TRUE(Near(shot, 300, 30, kSelection)) << "the selection's band";
    EXPECT_TRUE(Near(shot, 600, 30, kBack)) << "outside the selection";
    // Counts the wave-coloured pixels in one column outside the selection, where the band cannot
    // hide them.
    int wave = 0;
    for (int y = 20; y < 280; ++y)
        wave += Near(shot, 600, y, kWave);
    EXPECT_GT(wave, 10) << "the waveform is drawn";

    const LONG before = LONG(editor->Document().Frames());
    ASSERT_EQ(editor->Cut(), S_OK);
    EXPECT_EQ(LONG(editor->Document().Frames()), before - LONG(selection.Frames()));
}

TEST_F(AudioEditorWindowTest, ZoomKeepsTheSelectionInViewAndTheDefaultShowsAll)
{
    // An empty selection at frame 132300 is the cursor that the zoom has to keep in view.
    ASSERT_EQ(editor->Select(3 * 44100, 3 * 44100), S_OK);
    ASSERT_EQ(editor->ZoomIn(), S_OK);
    ASSERT_EQ(editor->ZoomIn(), S_OK);
    // Two zooms leave 44100 frames across the window, about 69 a pixel. Pixel 160 is a quarter of
    // the width, so a click there should land on the cursor again, within four zoomed pixels.
    Drag(160, 161, 150);
    const std::size_t clicked = editor->Document().Selection().start;
    // A quarter of the width lies left of the cursor at four times zoom.
    EXPECT_NEAR(double(clicked), 3 * 44100.0, 4 * 44100 / 640.0 / 4 * 4);
    ASSERT_EQ(editor->DefaultView(), S_OK);
    // With all four seconds in view again, the middle pixel, 320, stands for frame 88200.
    Drag(320, 321, 150);
    EXPECT_NEAR(double(editor->Document().Selection().start), 2 * 44100.0, 4 * 44100 / 640.0 * 2);
}

} // namespace
