// The X server's view of a starting program: whether a viewable top-level
// window of a given title and at least a given size is on the screen (its
// main window, not a splash or a dialog), asked of the server directly so
// that the moment it maps is seen within a few milliseconds; and whether
// that window shows a painted frame yet.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <sys/types.h>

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
    // Such a window if one is viewable now, else 0; with a process group,
    // only a window of a process of that group (its _NET_WM_PID), not one a
    // program started before left on the screen.
    Window Find(const WindowWanted& wanted, pid_t group = 0);
    bool Shown(const WindowWanted& wanted) { return Find(wanted) != 0; }
    // Whether the window's pixels are no longer the unpainted background:
    // its visible parts, read back from the server along rows across the
    // whole window, hold more than one colour. A window the toolkit has not
    // drawn yet is one colour (the background the server filled it with, or
    // the black of the root under a window without one); the toolkits draw
    // a frame off screen and put it on the window at once, so the first
    // read that is not one colour shows the first painted frame. Parts
    // covered by windows stacked above it (a splash) are not looked at.
    bool Painted(Window window);
    // A hash of the same pixels, from column fromX of the window on: what
    // it shows there changed when the hash did.
    unsigned long long Fingerprint(Window window, int fromX);
    // The window's place on the screen and its size; false when it has gone.
    bool Geometry(Window window, int& x, int& y, int& width, int& height);
    // Asks the window to close, as a window manager's close button does
    // (WM_DELETE_WINDOW).
    void AskToClose(Window window);
    // The titles and sizes of the viewable top-level windows, one a line
    // (for a benchmark that waited in vain).
    std::string Describe();

private:
    // Calls visit(pixel) for the visible pixels of every kRowStep-th row of
    // the window, from column fromX on, until it returns true.
    template <class Visit>
    void VisitVisiblePixels(Window window, int fromX, const Visit& visit);
    template <class Visit>
    bool VisitViewable(Window window, int depth, const Visit& visit);
    std::string TitleOf(Window window);
    // The process that made the window (_NET_WM_PID), 0 when it says none.
    pid_t PidOf(Window window);

    Display* m_display = nullptr;
    Atom m_netWmName = None;
    Atom m_utf8 = None;
    Atom m_netWmPid = None;
};
