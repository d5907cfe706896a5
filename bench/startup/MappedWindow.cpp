#include "MappedWindow.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

MappedWindow::MappedWindow() : m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        return;
    m_netWmName = XInternAtom(m_display, "_NET_WM_NAME", False);
    m_utf8 = XInternAtom(m_display, "UTF8_STRING", False);
}

MappedWindow::~MappedWindow()
{
    if (m_display)
        XCloseDisplay(m_display);
}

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
        found = visit(children[i], attributes) || (depth < 1 && VisitViewable(children[i], depth + 1, visit));
    }
    if (children)
        XFree(children);
    return found;
}

bool MappedWindow::Shown(const WindowWanted& wanted)
{
    if (!m_display)
        return false;
    auto handler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    bool shown = VisitViewable(DefaultRootWindow(m_display), 0, [&](Window w, const XWindowAttributes& a) {
        return a.width >= wanted.minWidth && a.height >= wanted.minHeight && TitleOf(w) == wanted.title;
    });
    XSetErrorHandler(handler);
    return shown;
}

std::string MappedWindow::Describe()
{
    std::string lines;
    if (!m_display)
        return lines;
    auto handler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    VisitViewable(DefaultRootWindow(m_display), 0, [&](Window w, const XWindowAttributes& a) {
        std::string title = TitleOf(w);
        if (!title.empty())
            lines += "  \"" + title + "\" " + std::to_string(a.width) + "x" + std::to_string(a.height) + "\n";
        return false;
    });
    XSetErrorHandler(handler);
    return lines;
}
