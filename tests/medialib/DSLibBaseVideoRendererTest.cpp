/*
 * Runs the video renderer wrapper in a real filter graph fed by a colour bar source. The first
 * test builds, runs and tears down that graph twenty times to catch a deadlock between teardown
 * and arriving frames. The second compares the picture that GetCurrentImage hands back with the
 * bars themselves. Both go in the same order: register the renderer class, add the source, connect
 * its output pin, run, then poll until a picture is there.
 */
#include "medialib/DSLibBaseControls.h"
#include "medialib/DSLibBaseVideoRenderer.h"
#include "platform/dshow/PinList.h"
#include "platform/filters/VideoRenderer.h"
#include "platform/ui/UiDispatcher.h"
#include "support/SyntheticFilters.h"
#include "support/WaitUntil.h"
#include "video/ColourBarsSource.h"

#include <gtest/gtest.h>

// Windows here are records without a screen: what matters is the
// renderer's threads, not what is shown.
TEST(DSLibBaseVideoRenderer, TornDownWhileFramesArriveNeverDeadlocks)
{
    filters::RegisterVideoRenderer();
    ui::SetUiThread();
    HWND owner = CreateWindowEx(0, "Static", "owner", WS_POPUP, 0, 0, 320, 240, nullptr, 0, nullptr);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        CDSLibGraph graph;
        ASSERT_EQ(S_OK, graph.GetConstructionResult());
        auto* bars = new CColourBarsSource(600 * kUnitsPerSecond);
        ASSERT_EQ(S_OK, graph.GetFilterGraph()->AddFilter(bars, u"Bars"));
        auto video = std::make_unique<CDSLibBaseVideoRenderer>(nullptr, "video", &graph);
        ASSERT_TRUE(SUCCEEDED(video->ConnectVideo(dshow::PinsOf(bars, PINDIR_OUTPUT).at(0).Get(), nullptr)));
        ASSERT_EQ(S_OK, video->SetVideoWindow(owner, 0, 0, 0, 320, 240));
        CDSLibBaseControls controls(nullptr, "controls", &graph, nullptr);
        // A DirectShow graph without a clock renders samples as they arrive instead of waiting for
        // their time stamps, so frames keep pouring in during the teardown.
        ASSERT_EQ(S_OK, controls.RemoveClock());
        ASSERT_TRUE(SUCCEEDED(controls.Run()));
        LONG size = 0;
        ASSERT_TRUE(WaitUntil([&] {
            // This thread is the UI thread and is busy polling, so it has to dispatch its own
            // pending work between attempts.
            ui::DispatchPending();
            return video->GetCurrentImage(&size, nullptr) == S_OK;
        }));
        // The size is 40 bytes of header plus 320 * 240 * 4 = 307200 bytes of pixels, 307240 in
        // all.
        EXPECT_EQ(LONG(sizeof(BITMAPINFOHEADER) + 320 * 240 * 4), size);
        // Odd rounds destroy the renderer first. Even rounds leave it to the end of the scope,
        // where controls goes first, then video, then graph.
        if (round % 2)
            video.reset(); // the holder goes first, the graph still streaming
    }
    ui::DispatchPending();
    DestroyWindow(owner);
}

TEST(DSLibBaseVideoRenderer, CurrentImageIsTheFrameShownAsADib)
{
    filters::RegisterVideoRenderer();
    CDSLibGraph graph;
    ASSERT_EQ(S_OK, graph.GetConstructionResult());
    auto* bars = new CColourBarsSource(kUnitsPerSecond);
    ASSERT_EQ(S_OK, graph.GetFilterGraph()->AddFilter(bars, u"Bars"));
    CDSLibBaseVideoRenderer video(nullptr, "video", &graph);
    LONG size = 0;
    EXPECT_EQ(E_POINTER, video.GetCurrentImage(nullptr, nullptr));
    ASSERT_TRUE(SUCCEEDED(video.ConnectVideo(dshow::PinsOf(bars, PINDIR_OUTPUT).at(0).Get(), nullptr)));
    EXPECT_EQ(VFW_E_WRONG_STATE, video.GetCurrentImage(&size, nullptr)); // nothing shown yet
    CDSLibBaseControls controls(nullptr, "controls", &graph, nullptr);
    ASSERT_TRUE(SUCCEEDED(controls.Run()));
    ASSERT_TRUE(WaitUntil([&] { return video.GetCurrentImage(&size, nullptr) == S_OK; }));
    // LONG elements keep the buffer aligned for the header. The extra one covers a size that is
    // not a multiple of four.
    std::vector<LONG> dib(size / sizeof(LONG) + 1);
    LONG small = 100;
    EXPECT_EQ(E_OUTOFMEMORY, video.GetCurrentImage(&small, dib.data()));
    ASSERT_EQ(S_OK, video.GetCurrentImage(&size, dib.data()));
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
    EXPECT_EQ(320, header->biWidth);
    EXPECT_EQ(240, header->biHeight);
    EXPECT_EQ(32, header->biBitCount);
    // Every pixel is one of the bars, and the bars run the whole height.
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(header + 1);
    for (int x = 0; x < 320; x += 8) {
        // The rows are stored bottom up, so row 239 is the top of the picture. The mask drops the
        // unused fourth byte of each pixel.
        std::uint32_t top = pixels[239 * 320 + x] & 0xFFFFFF, bottom = pixels[x] & 0xFFFFFF;
        EXPECT_EQ(top, bottom) << x;
        bool isBar = false;
        for (int i = 0; i < 8; ++i)
            isBar |= top == CColourBarsSource::BarColour(i);
        EXPECT_TRUE(isBar) << std::hex << top;
    }
    controls.Stop();
}
