// The disc-fill gauge: how full a compilation would make the target disc,
// on a megabyte scale of a CD, a DVD or a double-layer DVD, with green,
// yellow and red bands for the used size over pale bands for the free
// zones, and ticks with size labels. In templates its window class is
// "CVrxMediaLevelCtrl".
#pragma once

#include "platform/ui/PixelLayer.h"
#include "platform/ui/Wnd.h"

#include <string>
#include <vector>

class CVrxMediaLevelCtrl : public CWnd {
public:
    static constexpr const char* kClassName = "CVrxMediaLevelCtrl";
    enum MediaType { CD = 0, DVD = 1, DVD_DL = 2 };

    struct Scale {
        int firstThreshold, secondThreshold, end, tickStep;
        bool gigabytes; // labels "%1.1f GB" of the tick value x 0.001, else "%d MB"
    };
    struct Band {
        int left, right;
        COLORREF colour;
    };
    struct Tick {
        int x[2];  // one line for a minor tick, two for a major one
        int lines;
        int top, bottom;
        std::string label; // empty without labels and on minor ticks
        UINT align;        // TA_LEFT, TA_CENTER or TA_RIGHT
    };
    struct Layout {
        bool labels = false;
        int bandBottom = 0;
        std::vector<Band> bands; // free zones first, then the used bands
        std::vector<Tick> ticks;
    };

    static void RegisterClass();
    // The CD row for any type that is not 1 or 2.
    static const Scale& ScaleOf(int mediaType);

    void SetLevel(int megabytes, BOOL redraw);
    void SetMediaType(int type, BOOL redraw);
    int GetLevel() const { return m_nLevel; }
    int GetMediaType() const { return m_nMediaType; }
    // The level is above the medium's second threshold; kept current by
    // the setters, so it holds for a gauge that was never painted.
    bool IsOverfull() const { return m_bOverfull; }

    // Bands and ticks for a client of width x height and a text height.
    Layout ComputeLayout(int width, int height, int textHeight) const;
    // Where the label of each tick starts, from the labels' widths (one per
    // tick): at the tick by its alignment, moved aside as far as it takes
    // to keep a gap to its neighbours while it still spans its tick; -1 for
    // a tick without a label and for one with no room (the first and the
    // last label always show).
    static std::vector<int> PlaceLabels(const std::vector<Tick>& ticks, const std::vector<int>& widths);
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    COLORREF m_crFree[3] = {0xDCFFDC, 0xDCFFFF, 0xDCDCFF};
    COLORREF m_crUsed[3] = {0x00FF00, 0x00FFFF, 0x0000FF};

private:
    void Changed(BOOL redraw);
    void OnPaint();
    std::vector<Tick> ComputeTicks(const Scale& scale, int width, int bandBottom, bool labels) const;

    int m_nLevel = 0;
    int m_nMediaType = DVD;
    bool m_bOverfull = false;
};
