#include "e2e/support/TaskPane.h"

#include "e2e/support/Command.h"
#include "e2e/support/Wait.h"

#include "platform/win/Profile.h"

#include <string>

namespace e2e {

namespace {

// The pane's layout: margin around and between groups, caption height,
// padding above the first task, row height, and the tasks each group
// shows.
constexpr int kMargin = 6;
constexpr int kCaption = 25;
constexpr int kPadding = 6;
constexpr int kRow = 22;
constexpr int kGroupRows[] = {7, 3, 2, 2};
// The visualisation under the pane is three quarters of the pane's width
// (204) high; when the groups do not fit above it, the pane's scroll band
// across its top moves them down.
constexpr int kVisualisation = 204 * 3 / 4;
constexpr int kScrollBand = 14;

int GroupHeight(int group)
{
    return kCaption + 2 * kPadding + kGroupRows[group] * kRow + kMargin;
}

int ContentHeight()
{
    int height = kMargin;
    for (int g = 0; g < 4; ++g)
        height += GroupHeight(g);
    return height;
}

struct Place {
    int group, row;
};

Place PlaceOf(Task task)
{
    switch (task) {
    case Task::Radio: return {0, 0};
    case Task::Ripper: return {0, 1};
    case Task::Capture: return {0, 2};
    case Task::Edit: return {0, 3};
    case Task::Convert: return {0, 4};
    case Task::Burn: return {0, 5};
    case Task::CopyCd: return {0, 6};
    case Task::Player: return {1, 0};
    case Task::OnlineSearch: return {1, 1};
    case Task::Erase: return {1, 2};
    case Task::General: return {2, 0};
    case Task::View: return {2, 1};
    // Without a help file, updates and about are the last group's rows.
    case Task::Update: return {3, 0};
    case Task::About: return {3, 1};
    }
    return {0, 0};
}

// The top of the group's caption, from the top of the main window's area.
int GroupTop(const ProgramWindow& mainWindow, int group)
{
    int y = kMargin;
    if (mainWindow.height - kVisualisation < ContentHeight())
        y += kScrollBand;
    for (int g = 0; g < group; ++g)
        y += GroupHeight(g);
    return y;
}

// The window as the screen has it now; as it was when it is gone.
ProgramWindow WhereNow(const ProgramWindow& window)
{
    for (const ProgramWindow& w : Screen::Windows())
        if (w.id == window.id)
            return w;
    return window;
}

// Whether the colour is as dark as a group's caption (black).
bool IsCaptionColour(long colour)
{
    return colour >= 0 && ((colour >> 16) & 0xFF) < 0x40 && ((colour >> 8) & 0xFF) < 0x40 && (colour & 0xFF) < 0x40;
}

} // namespace

Point TaskPoint(const ProgramWindow& mainWindow, Task task)
{
    const Place place = PlaceOf(task);
    const int y = GroupTop(mainWindow, place.group) + kCaption + kPadding + place.row * kRow + kRow / 2;
    return Point{mainWindow.x + 80, mainWindow.y + y};
}

bool ShowsTaskWhereExpected(const ProgramWindow& mainWindow, Task task)
{
    // Right of the longest caption's text, left of its button.
    const int x = mainWindow.x + 172;
    const long caption = Screen::Pixel(x, mainWindow.y + GroupTop(mainWindow, PlaceOf(task).group) + kCaption / 2);
    const long row = Screen::Pixel(x, TaskPoint(mainWindow, task).y);
    return IsCaptionColour(caption) && row >= 0 && !IsCaptionColour(row);
}

Point TaskPointScrolledToEnd(const ProgramWindow& mainWindow, Task task)
{
    Point point = TaskPoint(mainWindow, task);
    const int shown = mainWindow.height - kVisualisation - 2 * kScrollBand;
    if (shown < ContentHeight())
        point.y -= ContentHeight() - shown;
    return point;
}

void ScrollPaneToEnd(const ProgramWindow& mainWindow)
{
    // The wheel turns the pane under the pointer, one row a notch; more
    // notches than the pane has rows.
    RunCommand({"xdotool", "mousemove", "--sync", std::to_string(mainWindow.x + 80),
                std::to_string(mainWindow.y + kMargin + kScrollBand + kCaption / 2)});
    RunCommand({"xdotool", "click", "--repeat", "20", "--delay", "30", "5"});
}

bool WaitForWarmButton(Point at)
{
    return WaitUntil([at] { return IsWarmColour(Screen::Pixel(at.x, at.y)); });
}

bool OpenTaskForm(const ProgramWindow& mainWindow, Task task, unsigned storedAs, Point button)
{
    return ChooseTask(mainWindow, task, storedAs) && WaitForWarmButton(button);
}

bool ChooseTask(const ProgramWindow& mainWindow, Task task, unsigned storedAs)
{
    // Each click where the window is now (the window manager may still
    // move a window just shown), and only once the pane has its layout (its
    // scroll band): a click elsewhere hits another row, and one that opens
    // a dialog takes every later click.
    return WaitUntil([&] {
        const ProgramWindow now = WhereNow(mainWindow);
        if (!ShowsTaskWhereExpected(now, task))
            return false;
        const Point row = TaskPoint(now, task);
        Screen::Click(row.x, row.y);
        return WaitUntil([storedAs] { return IsStoredTask(storedAs); }, 5000);
    });
}

bool ChooseTaskAt(Point row, unsigned storedAs)
{
    return ClickUntil(row, [storedAs] { return IsStoredTask(storedAs); });
}

bool IsStoredTask(unsigned storedAs)
{
    return GetProfileInt("", "LastProjectType", 20) == storedAs;
}

bool ClickUntil(Point at, const std::function<bool()>& done, int button)
{
    return WaitUntil([&] {
        Screen::Click(at.x, at.y, button);
        return WaitUntil(done, 5000);
    });
}

bool IsWarmColour(long colour)
{
    return colour >= 0 && ((colour >> 16) & 0xFF) > (colour & 0xFF) + 0x20;
}

} // namespace e2e
