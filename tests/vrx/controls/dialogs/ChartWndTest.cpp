/*
 * Feeds samples to a chart with two series and reads the result back from its pixels. A changed
 * range or caption, or a call to Rebuild, blanks the plot and leaves a rebuild pending until a
 * timer tick replays the stored samples. Most tests send that tick themselves, so they need not
 * wait for the timer. The plot layer holds only the curves; the frame is added by Compose, so each
 * is checked where it is drawn.
 */
#include "vrx/controls/VRXChartWnd.h"

#include "vrx/controls/VRXControlResources.h"

#include "ControlHost.h"

#include <gtest/gtest.h>

namespace {

constexpr COLORREF kGrid = 0x82FE9A;
constexpr COLORREF kSpeed = 0x0000FF;

struct Chart : ::testing::Test {
    static void SetUpTestSuite() { RegisterControlResources(); }
    void SetUp() override
    {
        ASSERT_TRUE(chart.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 135}, host.Wnd(), 50020));
        chart.SetBackColor(0);
        chart.SetGridColor(kGrid);
        chart.SetSeriesColor(0, kSpeed);
        // The series index comes last here but first in SetSeriesColor: series 0 runs from 0 to
        // 1000, series 1 from 0 to 1.
        chart.SetSeriesRange(0, 1000, 0);
        chart.SetSeriesRange(0, 1, 1);
        chart.m_bFilledArea = true;
        chart.m_nPixelsPerSample = 10;
        // The setters above leave a rebuild pending. The tick ends it, so each test starts with a
        // chart that draws its samples at once.
        replay();
    }
    void replay() { chart.SendMessage(WM_TIMER, CVRXChartWnd::kRebuildTimer); }
    // Columns of the plot's bottom row in the speed colour.
    int filledColumns() const
    {
        // The plot's right column belongs to it, hence <=, while its bottom row is bottom - 1.
        // With filled areas, a column in this row is coloured wherever a sample was drawn.
        RECT p = chart.PlotRect();
        int n = 0;
        for (int x = p.left; x <= p.right; ++x)
            n += chart.PlotLayer().GetPixel(x, p.bottom - 1) == kSpeed;
        return n;
    }
    // Declared before chart, so the host window exists when the chart is created and is destroyed
    // after it.
    ControlHost host{420, 150};
    CVRXChartWnd chart{2};
};

} // namespace

TEST_F(Chart, AxisLabelsFromTheRangeOrTheOverrides)
{
    // The order is top, middle, bottom, caption; the middle is halfway through the range, here
    // 500.
    EXPECT_EQ(chart.AxisLabels(), (std::vector<std::string>{"1000.0", "500.0", "0.0", "Samples"}));
    chart.m_nDecimals = 0;
    // The low and high texts replace the outer labels only. The middle one is still worked out
    // from the range, now without decimals, and the unit text is not among the labels.
    chart.SetUnitTexts("CD x", "mín", "máx");
    chart.SetCaption("Progreso de grabación");
    EXPECT_EQ(chart.AxisLabels(), (std::vector<std::string>{"máx", "500", "mín", "Progreso de grabación"}));
    EXPECT_EQ(chart.GetUnitText(), "CD x");
}

TEST_F(Chart, ValueAboveTheTopClearsTheSpillAndKeepsTheFrame)
{
    chart.AddSample({500, 0}, true, true, true);
    // Twice the top of the range, so the segment would run out above the plot. The 13 columns
    // checked cover its own 10 and the overlap with the one before.
    chart.AddSample({2000, 0}, true, true, true);
    RECT p = chart.PlotRect();
    for (int x = p.right - 12; x <= p.right; ++x)
        for (int y = 0; y <= p.top; ++y)
            ASSERT_EQ(chart.PlotLayer().GetPixel(x, y), 0u) << x << "," << y;
    PixelLayer shown = chart.Compose();
    EXPECT_EQ(shown.GetPixel(p.right - 5, p.top), kGrid) << "the frame's top edge";
    EXPECT_EQ(shown.GetPixel(p.right - 5, p.top + 5), kSpeed) << "the area reaches the top";
}

TEST_F(Chart, RebuildBlanksThePlotAndReplaysOnceAtTheNewSpacing)
{
    for (int i = 0; i < 8; ++i)
        chart.AddSample({600, 0}, true, true, true);
    const int overlap = 2; // each segment starts one pixel left of the previous end
    EXPECT_EQ(filledColumns(), 8 * 10 + overlap);

    // Setting the field draws nothing by itself; the rebuild applies the new spacing to the
    // samples already stored.
    chart.m_nPixelsPerSample = 5;
    chart.Rebuild(true);
    chart.SetCaption("Progreso");
    chart.SetSeriesRange(0, 1000, 0); // three changes
    EXPECT_TRUE(chart.IsRebuildPending());
    EXPECT_FALSE(chart.IsRedrawAllowed());
    EXPECT_EQ(filledColumns(), 0) << "blank until the replay";

    // The real timer fires about 200 ms later and replays once.
    ASSERT_TRUE(waitFor([&] { return chart.IsRedrawAllowed(); }));
    EXPECT_FALSE(chart.IsRebuildPending());
    EXPECT_EQ(filledColumns(), 8 * 5 + overlap);
    replay(); // a stray tick replays nothing more
    EXPECT_EQ(filledColumns(), 8 * 5 + overlap);
}

TEST_F(Chart, ShorterSeriesReplayZeros)
{
    chart.AddSample({300, 0.7}, true, true, true);
    // With one value only series 0 grows. Series 1 keeps its single sample and its current value
    // of 0.7.
    chart.AddSample({400}, true, true, true);
    chart.AddSample({500}, true, true, true);
    EXPECT_EQ(chart.GetSeries(0).samples.size(), 3u);
    EXPECT_EQ(chart.GetSeries(1).samples.size(), 1u);
    EXPECT_DOUBLE_EQ(chart.GetSeries(1).current, 0.7);
    // The replay takes three steps, as many as series 0 has samples. Series 1 has only one, so its
    // later steps count as 0 and its current value ends there.
    chart.Rebuild(true);
    replay();
    EXPECT_DOUBLE_EQ(chart.GetSeries(0).current, 500);
    EXPECT_DOUBLE_EQ(chart.GetSeries(1).current, 0);
}

TEST_F(Chart, StoreIsCappedAndGrowsWithTheWidth)
{
    // Too few for the width, so the rebuild raises it to 400 / 10 + 10 = 50. Of the 70 samples
    // added, the oldest 20 are dropped and the first one kept is 20.
    chart.m_nStoredSamples = 5;
    chart.Rebuild(true);
    EXPECT_EQ(chart.m_nStoredSamples, 400u / 10 + 10);
    for (int i = 0; i < 70; ++i)
        chart.AddSample({double(i), 0}, false, true, true);
    EXPECT_EQ(chart.GetSeries(0).samples.size(), 50u);
    EXPECT_DOUBLE_EQ(chart.GetSeries(0).samples.front(), 20);
}

TEST_F(Chart, SameSizeOrNoSizeDoesNothingAndDegenerateScalesDrawNothing)
{
    chart.AddSample({600, 0}, true, true, true);
    int before = filledColumns();
    RECT c;
    chart.GetClientRect(&c);
    // Neither the size the chart already has nor 0 by 0 may start a rebuild, which would blank the
    // plot.
    for (LPARAM size : {MAKELPARAM(WORD(RectWidth(c)), WORD(RectHeight(c))), MAKELPARAM(0, 0)}) {
        chart.SendMessage(WM_SIZE, 0, size);
        EXPECT_FALSE(chart.IsRebuildPending());
        EXPECT_EQ(filledColumns(), before);
    }

    // With both ends equal there is no span to scale by, so the replay must leave the plot empty.
    chart.SetSeriesRange(5, 5, 0); // a range of 0
    replay();
    EXPECT_EQ(filledColumns(), 0);
    chart.m_nPixelsPerSample = 0; // counts as 1
    chart.SetSeriesRange(0, 1000, 0);
    replay();
    chart.AddSample({600, 0}, true, true, true);
    EXPECT_EQ(filledColumns(), 3 + 1) << "one pixel per stored sample";
}

TEST_F(Chart, AReplayDrawsWhatTheScrollingShowed)
{
    // More samples than the plot shows, at every spacing the dialog uses.
    for (int pixels : {10, 5, 2, 1}) {
        chart.m_nPixelsPerSample = pixels;
        chart.Rebuild(true);
        replay();
        // The values go up to 1099, past the range's top of 1000, so the comparison also covers
        // segments cut off there. The second series jumps to its top at each ninth sample.
        for (int i = 0; i < 700; ++i)
            chart.AddSample({double((i * 37) % 1100), i % 9 == 0 ? 1.0 : 0.0}, false, true, true);
        // A copy, since the rebuild blanks the chart's own layer.
        const PixelLayer live = chart.PlotLayer();
        chart.Rebuild(true);
        replay();
        RECT p = chart.PlotRect();
        int differing = 0;
        for (int y = p.top + 1; y < p.bottom; ++y)
            for (int x = p.left; x <= p.right; ++x)
                differing += chart.PlotLayer().GetPixel(x, y) != live.GetPixel(x, y);
        EXPECT_EQ(differing, 0) << pixels << " pixels per sample";
        // Two blank plots would also be equal, so something must have been drawn.
        EXPECT_GT(filledColumns(), 0);
    }
}

TEST_F(Chart, AValueFarOffTheScaleDrawsLikeOneJustOffIt)
{
    // The newest segment's own columns (the one before overlaps two of them).
    auto newest = [&] {
        RECT p = chart.PlotRect();
        std::vector<std::uint32_t> pixels;
        for (int y = p.top + 1; y < p.bottom; ++y)
            for (int x = p.right - 9; x <= p.right; ++x)
                pixels.push_back(chart.PlotLayer().GetPixel(x, y));
        return pixels;
    };
    chart.AddSample({500, 0}, true, true, true);
    chart.AddSample({1e6, 0}, true, true, true);
    const std::vector<std::uint32_t> near = newest();
    // Back to 500, so the second jump starts from the same value as the first and only its end
    // differs.
    chart.AddSample({500, 0}, true, true, true);
    // Scaled to pixels, this value is far beyond a 32-bit int, so it has to be limited before it
    // becomes a coordinate.
    chart.AddSample({1e15, 0}, true, true, true);
    EXPECT_EQ(newest(), near);
    RECT p = chart.PlotRect();
    EXPECT_EQ(chart.PlotLayer().GetPixel(p.right - 2, p.top + 2), kSpeed) << "the area reaches the top";
}
