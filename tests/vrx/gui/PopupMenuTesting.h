// Window tests of popup menus: what an open menu shows, read from a shot
// of the screen, and real input on it. A menu runs its own loop, so the
// test acts from a timer of the toolkit while the menu is open.
#pragma once

#include "vrx/gui/ScreenShots.h"

#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// One item's text as the shot shows it: its middle row (from the menu's
// top-left corner) and whether its text is dark (enabled) or grey.
struct MenuItemLook {
    int middle = 0;
    bool dark = false;
};

// The items' text rows in the shot's first columns past the menu's frame
// (inside any menu): rows with text pixels, a few rows apart at most, make
// one item; its darkest pixel tells an enabled item's text from a grey one.
inline std::vector<MenuItemLook> MenuItemsOf(const wxImage& shot, int columns = 100)
{
    constexpr int kFrame = 12; // the toolkit may place the menu a few pixels off the point
    auto luma = [&](int x, int y) {
        return (shot.GetRed(x, y) * 30 + shot.GetGreen(x, y) * 59 + shot.GetBlue(x, y) * 11) / 100;
    };
    std::vector<MenuItemLook> items;
    int first = -1, last = -1, darkest = 255;
    auto close = [&] {
        if (first >= 0)
            items.push_back(MenuItemLook{(first + last) / 2, darkest < 100});
        first = -1, darkest = 255;
    };
    const int width = std::min(columns, shot.GetWidth());
    for (int y = 0; y < shot.GetHeight(); ++y) {
        int text = 0, rowDarkest = 255;
        for (int x = kFrame; x < width; ++x) {
            const int l = luma(x, y);
            text += l < 200;
            rowDarkest = std::min(rowDarkest, l);
        }
        if (text == 0 || text > (width - kFrame) * 8 / 10) // no text, or a line across
            continue;
        if (first >= 0 && y - last > 4)
            close();
        first = first < 0 ? y : first;
        last = y;
        darkest = std::min(darkest, rowDarkest);
    }
    close();
    return items;
}

// Once the menu opened at the screen point is up: moves the pointer off it,
// saves a shot of it as the artifact, reads its items and hands them to
// the test's action, which plans the input that follows (a click on an
// item, Escape), one step a while after the other.
class OpenMenuDriver : public wxTimer {
public:
    using Action = std::function<void(OpenMenuDriver&, const std::vector<MenuItemLook>&)>;
    OpenMenuDriver(wxPoint corner, std::string artifact, Action action)
        : m_corner(corner), m_artifact(std::move(artifact)), m_action(std::move(action))
    {
        m_steps.push_back([this] { wxUIActionSimulator().MouseMove(m_corner + wxPoint(-60, -60)); });
        m_steps.push_back([this] { Look(); });
        StartOnce(500);
    }
    void Notify() override
    {
        if (m_next < m_steps.size())
            m_steps[m_next++]();
        if (m_next < m_steps.size())
            StartOnce(350);
        else
            done = true;
    }
    // Real input on the open menu.
    void Click(const MenuItemLook& item)
    {
        const wxPoint at = m_corner + wxPoint(50, item.middle);
        m_steps.push_back([at] { wxUIActionSimulator().MouseMove(at); });
        m_steps.push_back([] { wxUIActionSimulator().MouseClick(); });
    }
    void Close()
    {
        m_steps.push_back([] { wxUIActionSimulator().Char(WXK_ESCAPE); });
    }

    std::vector<MenuItemLook> items;
    bool done = false;

private:
    void Look()
    {
        const std::string path = artifactPath(m_artifact.c_str());
        const std::string command = "import -window root -crop 260x180+" + std::to_string(m_corner.x) + "+" +
                                    std::to_string(m_corner.y) + " +repage '" + path + "'";
        wxImage shot;
        if (std::system(command.c_str()) == 0)
            shot.LoadFile(path, wxBITMAP_TYPE_PNG);
        items = shot.IsOk() ? MenuItemsOf(shot) : std::vector<MenuItemLook>{};
        m_action(*this, items);
    }

    wxPoint m_corner;
    std::string m_artifact;
    Action m_action;
    std::vector<std::function<void()>> m_steps;
    std::size_t m_next = 0;
};
