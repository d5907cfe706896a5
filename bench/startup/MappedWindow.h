// The X server's view of a starting program: whether a viewable top-level
// window of a given title and at least a given size is on the screen (its
// main window, not a splash or a dialog), asked of the server directly so
// that the moment it maps is seen within a few milliseconds.
#pragma once

#include <X11/Xlib.h>

#include <string>

struct WindowWanted {
    std::string title;  // the whole title
    int minWidth = 0;
    int minHeight = 0;
};

class MappedWindow {
public:
    MappedWindow();
    ~MappedWindow();
    MappedWindow(const MappedWindow&) = delete;
    MappedWindow& operator=(const MappedWindow&) = delete;

    bool Connected() const { return m_display != nullptr; }
    // Whether such a window is viewable now.
    bool Shown(const WindowWanted& wanted);
    // The titles and sizes of the viewable top-level windows, one a line
    // (for a benchmark that waited in vain).
    std::string Describe();

private:
    template <class Visit>
    bool VisitViewable(Window window, int depth, const Visit& visit);
    std::string TitleOf(Window window);

    Display* m_display = nullptr;
    Atom m_netWmName = None;
    Atom m_utf8 = None;
};
