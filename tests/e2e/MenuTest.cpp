// Context menus of the real program: an item whose command cannot run now
// is shown grey, seen on the screen as a user sees it.
#include "e2e/support/ProgramTest.h"
#include "e2e/support/TaskPane.h"

#include "platform/win/Profile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace e2e {

namespace {

constexpr UINT kTaskRadio = 0;
constexpr int kDarkText = 100; // an enabled item's text is darker, a grey one's lighter
constexpr int kFrame = 6;      // the menu's frame and padding at its left

// The darkest grey level of each item's text in the open menu, top to
// bottom: rows with text a few rows apart at most make one item; lines
// across (separators, the frame) are left out.
std::vector<int> ItemDarkness(const ProgramWindow& menu)
{
    const int width = std::min(menu.width, 110), height = menu.height;
    const std::vector<unsigned char> grey = Screen::GreyLevels(menu.x, menu.y, width, height);
    std::vector<int> items;
    int last = -100;
    for (int y = 0; y < height && !grey.empty(); ++y) {
        int text = 0, darkest = 255;
        for (int x = kFrame; x < width; ++x) {
            const int level = grey[static_cast<std::size_t>(y) * width + x];
            text += level < 200;
            darkest = std::min(darkest, level);
        }
        if (text == 0 || text > (width - kFrame) * 8 / 10)
            continue;
        if (y - last > 4)
            items.push_back(255);
        items.back() = std::min(items.back(), darkest);
        last = y;
    }
    return items;
}

class Menus : public ProgramTest {
protected:
    // Starts the program, opens the radio form and the station list's menu
    // by a right click in the middle of the list, and keeps the test's
    // screenshot of it; the items' looks, top to bottom (true: enabled):
    // Reproducir, Parar Reproducción, Grabar, Parar Grabación, Borrar
    // emisora, Nuevo favorito; Importar, Exportar; Exportar selección,
    // Propiedades.
    std::vector<bool> StationMenu()
    {
        const ProgramWindow main = StartToMainWindow();
        // Its "Más..." under the list is enabled once the form is up.
        if (main.id == 0 ||
            !OpenTaskForm(main, Task::Radio, kTaskRadio, {main.x + main.width - 100, main.y + main.height - 95})) {
            ADD_FAILURE() << "the form is not up";
            return {};
        }
        // The list fills the middle of the form, right of the task pane.
        const int formLeft = main.x + 210;
        const int listX = (formLeft + main.x + main.width) / 2, listY = main.y + main.height * 55 / 100;
        ClickUntil({listX, listY}, [] { return IsOnScreen(IsMenu); }, 3);
        std::optional<ProgramWindow> menu = WaitForWindow(IsMenu, 20000);
        if (!menu) {
            ADD_FAILURE() << "no menu on a right click of the station list";
            return {};
        }
        RunCommand({"xdotool", "mousemove", std::to_string(menu->x - 40), std::to_string(menu->y - 40)});
        std::vector<bool> enabled;
        EXPECT_TRUE(WaitUntil([&] {
            enabled.clear();
            for (int darkest : ItemDarkness(*menu))
                enabled.push_back(darkest < kDarkText);
            return enabled.size() >= 10;
        }, 10000)) << enabled.size() << " items seen";
        Shot();
        return enabled;
    }
    void CloseMenuAndProgram()
    {
        Screen::Keys({"Escape"});
        EXPECT_TRUE(WaitUntil([] { return !IsOnScreen(IsMenu); }, 20000));
        EXPECT_EQ(StartAgain({"close"}).exitCode, 0);
        EXPECT_EQ(WaitExit(30000), 0) << Errors();
    }
};

} // namespace

// With no station selected and nothing playing, the station list's menu
// offers only the import and the export of the whole list.
TEST_F(Menus, TheStationListMenuGreysWhatNeedsAStation)
{
    EXPECT_EQ(StationMenu(), (std::vector<bool>{false, false, false, false, false, false, true, true, false, false}));
    CloseMenuAndProgram();
}

// A right click on a station selects it first, as list views do: the menu
// then offers what can be done with it.
TEST_F(Menus, ARightClickOnAStationSelectsItForItsMenu)
{
    std::string stations = "[playlist]\r\nnumberofentries=40\r\n";
    for (int i = 1; i <= 40; ++i)
        stations += "File" + std::to_string(i) + "=http://127.0.0.1:9/" + std::to_string(i) + "\r\nTitle" +
                    std::to_string(i) + "=Radio " + std::to_string(i) + "\r\n";
    std::filesystem::create_directories(m_dir.file("data") + "/melodara");
    std::ofstream(m_dir.file("data") + "/melodara/Station.pls", std::ios::binary) << stations;
    EXPECT_EQ(StationMenu(), (std::vector<bool>{true, false, true, false, true, true, true, true, true, true}));
    CloseMenuAndProgram();
}

} // namespace e2e
