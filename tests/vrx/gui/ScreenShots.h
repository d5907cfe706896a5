// Helpers of the window tests: letting the toolkit run, and taking what a
// window shows on the screen.
#pragma once

#include "platform/ui/Application.h"
#include "platform/ui/WxDc.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

inline void pump(int ms = 150)
{
    wxStopWatch watch;
    while (watch.Time() < ms) {
        ui::YieldToToolkit(20);
        wxMilliSleep(5);
    }
}

// Lets the toolkit run until the condition holds or the time is up. The
// bound only ends a wait that would never end: a machine busy with twice
// as many processes as it has cores takes seconds over a key or a repaint.
inline bool waitFor(const std::function<bool()>& done, int ms = 30000)
{
    wxStopWatch watch;
    while (!done()) {
        if (watch.Time() > ms)
            return false;
        ui::YieldToToolkit(20);
        wxMilliSleep(5);
    }
    return true;
}

inline std::string artifactPath(const char* name)
{
    const char* build = std::getenv("MELODARA_BUILD_DIR");
    std::string dir = std::string(build ? build : ".") + "/test-artifacts";
    wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return dir + "/" + name;
}

// The window's client area as the screen shows it, saved as a PNG at path.
// Windows of tests running at the same time may cover it for a moment: the
// shot is taken again until shown says it shows the window.
inline wxImage ScreenShotOfClient(HWND hwnd, int width, int height, const std::string& path,
                                  const std::function<bool(const wxImage&)>& shown)
{
    wxWindow* widget = WxWidgetOf(hwnd);
    wxImage shot;
    if (!widget)
        return shot;
    // About six seconds: a busy machine may paint late.
    for (int attempt = 0; attempt < 20; ++attempt) {
        widget->Raise();
        pump(attempt ? 300 : 100);
        wxPoint origin = widget->ClientToScreen(wxPoint(0, 0));
        std::string command = "import -window root -crop " + std::to_string(width) + "x" + std::to_string(height) +
                              "+" + std::to_string(origin.x) + "+" + std::to_string(origin.y) + " +repage '" + path +
                              "'";
        if (std::system(command.c_str()) != 0 || !shot.LoadFile(path, wxBITMAP_TYPE_PNG))
            return wxImage();
        if (shown(shot))
            break;
    }
    return shot;
}

// How wide the text in an area of a shot is: from the first to the last
// column with black pixels, leaving out rows with a line (a focus frame's
// top and bottom) and single columns (its sides); 0 for none.
// What shows whether a button carries its caption.
inline int TextWidthIn(const wxImage& image, const wxRect& area)
{
    wxRect r = area.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
    auto black = [&image](int x, int y) {
        return image.GetRed(x, y) < 60 && image.GetGreen(x, y) < 60 && image.GetBlue(x, y) < 60;
    };
    // A line: a dozen black pixels in a row, solid or dotted.
    auto line = [&](int y) {
        for (int step : {1, 2})
            for (int x = r.x; x + 12 * step <= r.GetRight(); ++x) {
                int n = 0;
                while (n < 12 && black(x + n * step, y) && (step == 1 || !black(x + n * step + 1, y)))
                    ++n;
                if (n == 12)
                    return true;
            }
        return false;
    };
    std::vector<bool> ink(static_cast<std::size_t>(std::max(r.width, 0)), false);
    for (int y = r.y; y < r.GetBottom() + 1; ++y) {
        if (line(y))
            continue;
        for (int x = r.x; x <= r.GetRight(); ++x)
            if (black(x, y))
                ink[static_cast<std::size_t>(x - r.x)] = true;
    }
    int first = -1, last = -1;
    for (int x = 0; x < r.width; ++x) {
        bool alone = ink[static_cast<std::size_t>(x)] && (x == 0 || !ink[static_cast<std::size_t>(x - 1)]) &&
                     (x + 1 == r.width || !ink[static_cast<std::size_t>(x + 1)]);
        if (!ink[static_cast<std::size_t>(x)] || alone)
            continue;
        first = first < 0 ? x : first;
        last = x;
    }
    return first < 0 ? 0 : last - first + 1;
}
