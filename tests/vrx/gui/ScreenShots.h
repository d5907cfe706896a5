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

#include <cstdlib>
#include <functional>
#include <string>

inline void pump(int ms = 150)
{
    wxStopWatch watch;
    while (watch.Time() < ms) {
        ui::YieldToToolkit(20);
        wxMilliSleep(5);
    }
}

// Lets the toolkit run until the condition holds or the time is up.
inline bool waitFor(const std::function<bool()>& done, int ms = 4000)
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
