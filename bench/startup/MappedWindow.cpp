/*
 * Finds another program's window on the X display and inspects it from outside: title, place, and
 * whether anything has been drawn in it. Find walks the viewable windows and returns an id, which
 * callers then hand to the pixel, geometry and close methods. VisitVisiblePixels supplies both
 * Painted and Fingerprint with sampled pixels, leaving out those that lie off the screen or under
 * other windows. The methods share one display connection and the atoms interned at construction;
 * without a display they return empty results.
 */
#include "MappedWindow.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <unistd.h>
#include <vector>

namespace {

// Every this many rows of a window one is read back.
constexpr int kRowStep = 24;

// Ignores the errors of windows that go while they are looked at.
class QuietErrors {
public:
    // Xlib's default handler ends the process on an error such as BadWindow, and a window of
    // another program can vanish between two calls. The handler is global to the process, so the
    // old one is kept for the destructor to put back.
    QuietErrors() : m_handler(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; })) {}
    ~QuietErrors() { XSetErrorHandler(m_handler); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    XErrorHandler m_handler;
};

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    // The right and bottom edges are outside: x = 10 with width 5 holds 10 to 14.
    bool Holds(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// The viewable top-level windows stacked above the root's child that holds
// the window (the window itself or its frame), on the screen.
std::vector<Box> CoveringWindows(Display* display, Window window)
{
    std::vector<Box> above;
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    Window top = window;
    unsigned int count = 0;
    // Climbs parent by parent, so top ends as the ancestor directly under the root. For a window
    // inside a frame that is the frame, the one whose place in the stacking order counts.
    for (Window at = window; at && at != root; at = parent) {
        top = at;
        if (!XQueryTree(display, at, &root, &parent, &children, &count))
            return above;
        if (children)
            XFree(children);
    }
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return above;
    // The children come bottom first.
    bool passed = false;
    for (unsigned int i = 0; i < count; ++i) {
        if (children[i] == top) {
            passed = true;
            continue;
        }
        XWindowAttributes a;
        // X gives a window's position at the outer corner of its border but its size without it:
        // 100 wide with a border of 2 covers 104 pixels.
        if (passed && XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable)
            above.push_back(Box{a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width});
    }
    if (children)
        XFree(children);
    return above;
}

bool OfGroup(pid_t pid, pid_t group)
{
    // getpgid(0) means the calling process, so a window that states no pid must be turned away
    // first.
    return pid > 0 && ::getpgid(pid) == group;
}

} // namespace

MappedWindow::MappedWindow() : m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        return;
    m_netWmName = XInternAtom(m_display, "_NET_WM_NAME", False);
    m_utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    m_netWmPid = XInternAtom(m_display, "_NET_WM_PID", False);
}

MappedWindow::~MappedWindow()
{
    if (m_display)
        XCloseDisplay(m_display);
}

// Prefers the UTF-8 title and falls back to WM_NAME. The length 1024 counts 32-bit units, so at
// most 4096 bytes are read. A missing property still returns Success, hence the check of the type.
std::string MappedWindow::TitleOf(Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(m_display, window, m_netWmName, 0, 1024, False, m_utf8, &type, &format, &count, &after,
                           &data) == Success && data && type == m_utf8)
        title.assign(reinterpret_cast<char*>(data), count);
    if (data)
        XFree(data);
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(m_display, window, &name) && name)
            title = name;
        if (name)
            XFree(name);
    }
    return title;
}

pid_t MappedWindow::PidOf(Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(m_display, window, m_netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success && data && type == XA_CARDINAL && format == 32 && count == 1)
        pid = pid_t(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

// Top-level windows lie under the root, or one frame deeper under a window
// manager; a window that goes while it is looked at is passed over.
template <class Visit>
bool MappedWindow::VisitViewable(Window window, int depth, const Visit& visit)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, window, &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        // A window is visited before its children, and the first visit to return true ends the
        // whole walk. Depth 0 is the root's children and depth 1 theirs; nothing deeper is looked
        // at.
        found = visit(children[i], attributes) || (depth < 1 && VisitViewable(children[i], depth + 1, visit));
    }
    if (children)
        XFree(children);
    return found;
}

Window MappedWindow::Find(const WindowWanted& wanted, pid_t group)
{
    if (!m_display)
        return 0;
    QuietErrors quiet;
    Window found = 0;
    VisitViewable(DefaultRootWindow(m_display), 0, [&](Window w, const XWindowAttributes& a) {
        // The size is already at hand, while the title and pid each cost a round trip to the
        // server, so they come later. Group 0 accepts a window of any process.
        if (a.width >= wanted.minWidth && a.height >= wanted.minHeight && TitleOf(w) == wanted.title &&
            (group == 0 || OfGroup(PidOf(w), group)))
            found = w;
        return found != 0;
    });
    return found;
}

template <class Visit>
void MappedWindow::VisitVisiblePixels(Window window, int fromX, const Visit& visit)
{
    if (!m_display || !window)
        return;
    QuietErrors quiet;
    XWindowAttributes a;
    Window child = 0;
    int left = 0, top = 0;
    if (!XGetWindowAttributes(m_display, window, &a) || a.map_state != IsViewable ||
        !XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &left, &top, &child))
        return;
    const std::vector<Box> above = CoveringWindows(m_display, window);
    // Only what lies on the screen can be read back.
    const int screenWidth = DisplayWidth(m_display, DefaultScreen(m_display));
    const int screenHeight = DisplayHeight(m_display, DefaultScreen(m_display));
    // XGetImage fails for a rectangle reaching off the screen. A window at left = -30 starts at
    // column 30; one at 1800 on a 1920 wide screen ends at column 120.
    const int x0 = std::max(fromX, -left), x1 = std::min(a.width, screenWidth - left);
    const int y0 = std::max(0, -top), y1 = std::min(a.height, screenHeight - top);
    // Samples rows 12, 36, 60 and so on when y0 is 0, so a visible part of 12 rows or fewer yields
    // no pixels.
    for (int y = y0 + kRowStep / 2; y < y1 && x1 > x0; y += kRowStep) {
        XImage* row = XGetImage(m_display, window, x0, y, unsigned(x1 - x0), 1, AllPlanes, ZPixmap);
        if (!row)
            continue;
        bool done = false;
        for (int x = x0; x < x1 && !done; ++x)
            if (std::none_of(above.begin(), above.end(), [&](const Box& b) { return b.Holds(left + x, top + y); }))
                done = visit(XGetPixel(row, x - x0, 0));
        XDestroyImage(row);
        if (done)
            return;
    }
}

// True once two sampled pixels differ. A window of one flat colour, or with no visible pixel,
// counts as not painted.
bool MappedWindow::Painted(Window window)
{
    bool seen = false, differs = false;
    unsigned long first = 0;
    VisitVisiblePixels(window, 0, [&](unsigned long pixel) {
        differs = seen && pixel != first;
        if (!seen)
            first = pixel;
        seen = true;
        return differs;
    });
    return differs;
}

// Pixel positions are not mixed in, only values in reading order. Being covered or pushed partly
// off the screen can therefore change the result while the content stays the same. With no pixel
// read, the starting value comes back.
unsigned long long MappedWindow::Fingerprint(Window window, int fromX)
{
    // FNV-1a over the pixels read.
    unsigned long long hash = 1469598103934665603ull;
    VisitVisiblePixels(window, fromX, [&](unsigned long pixel) {
        hash = (hash ^ pixel) * 1099511628211ull;
        return false;
    });
    return hash;
}

// Gives the root position of the inside corner, and the size, both without the border.
bool MappedWindow::Geometry(Window window, int& x, int& y, int& width, int& height)
{
    if (!m_display || !window)
        return false;
    QuietErrors quiet;
    XWindowAttributes a;
    Window child = 0;
    if (!XGetWindowAttributes(m_display, window, &a) ||
        !XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child))
        return false;
    width = a.width;
    height = a.height;
    return true;
}

void MappedWindow::AskToClose(Window window)
{
    if (!m_display || !window)
        return;
    QuietErrors quiet;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the message to the client that created the
    // window. That program decides whether to close, so the window may still exist on return.
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XFlush(m_display);
}

std::string MappedWindow::Describe()
{
    std::string lines;
    if (!m_display)
        return lines;
    QuietErrors quiet;
    VisitViewable(DefaultRootWindow(m_display), 0, [&](Window w, const XWindowAttributes& a) {
        std::string title = TitleOf(w);
        if (!title.empty())
            lines += "  \"" + title + "\" " + std::to_string(a.width) + "x" + std::to_string(a.height) + "\n";
        // Returning false keeps the walk going through the remaining windows.
        return false;
    });
    return lines;
}
