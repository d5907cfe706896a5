// A scrolling strip chart of several series: each new sample shifts the
// plot left by a fixed number of pixels and draws the new segment at the
// right edge. The samples are stored so that the plot is drawn again after a
// resize or a change of scale; that replay waits for timer 1612 (200 ms), so
// several changes in a row cost one replay, and draws only the samples the
// plot's width shows.
#pragma once

#include "platform/ui/PixelLayer.h"
#include "platform/ui/Wnd.h"

#include <deque>
#include <string>
#include <vector>

class CVRXChartWnd : public CWnd {
public:
    static constexpr const char* kClassName = "VRXChartWnd";
    static constexpr UINT_PTR kRebuildTimer = 1612;
    static constexpr UINT kRebuildDelay = 200;
    static constexpr DWORD kStaticEdge = 0x00020000; // WS_EX_STATICEDGE

    struct Series {
        COLORREF colour = 0xFFFFFF;
        double current = 0;
        double previous = 0;
        int previousY = -1; // -1: computed from the previous value
        double lower = -10;
        double upper = 10;
        double range = 20;
        double factor = 0;
        int divisor = 1;
        std::deque<double> samples;
    };

    explicit CVRXChartWnd(int seriesCount);
    static void RegisterClass();

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetSeriesRange(double lower, double upper, int series);
    void SetCaption(const std::string& text);
    void SetUnitTexts(const std::string& unit, const std::string& bottom, const std::string& top);
    void SetGridColor(COLORREF colour);
    void SetSeriesColor(int series, COLORREF colour);
    void SetBackColor(COLORREF colour);
    void Rebuild(bool clear);
    // One value per series, in series order.
    void AddSample(const std::vector<double>& values, bool redraw, bool store, bool divide);

    // The texts left of and under the plot: top, middle, bottom, caption.
    std::vector<std::string> AxisLabels() const;
    const Series& GetSeries(int index) const { return m_series[static_cast<std::size_t>(index)]; }
    const std::string& GetUnitText() const { return m_unitText; }
    bool IsRedrawAllowed() const { return m_redrawAllowed; }
    bool IsRebuildPending() const { return m_rebuildTimer != 0; }
    const PixelLayer& GridLayer() const { return m_grid; }
    const PixelLayer& PlotLayer() const { return m_plot; }
    // The grid layer with the plot layer ORed over it, as the window shows it.
    PixelLayer Compose() const;
    RECT PlotRect() const { return RECT{m_plotLeft, m_plotTop, m_plotRight, m_plotBottom}; }

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    bool m_bDropLines = false;
    bool m_bFilledArea = false;
    int m_nGridLines = 5;
    int m_nPixelsPerSample = 1;
    std::size_t m_nStoredSamples = 1024;
    int m_nDecimals = 1;

private:
    void OnSize(int cx, int cy);
    void OnTimer(UINT_PTR id);
    void OnPaint();
    void UpdateFactors();
    void DrawFrameAndGrid();
    void DrawLabels();
    void DrawSegment();
    void DrawSeriesSegment(Series& s, int pixels, int right);
    void Replay();
    int PlotY(const Series& s, double value) const;
    std::string Number(double value) const;

    bool m_created = false;
    std::string m_caption = "Samples";
    std::string m_unitText = "Y units";
    std::string m_bottomLabel, m_topLabel;
    COLORREF m_crBack = 0;
    COLORREF m_crGrid = 0xFFFF00;
    std::vector<Series> m_series;
    RECT m_client{};
    int m_plotHeight = 0, m_plotWidth = 0;
    int m_plotLeft = 20, m_plotTop = 10, m_plotRight = 0, m_plotBottom = 0;
    PixelLayer m_grid, m_plot;
    bool m_redrawAllowed = true;
    UINT_PTR m_rebuildTimer = 0;
    SIZE m_lastSize{0, 0};
};
