// The station list as a user filters it by a favourites group chosen in
// the radio tool bar's drop-down: while a group is chosen the list shows the
// group alone, after a playlist of each kind is imported into it (a ".pls"
// playlist's stations join the group, an ".m3u" or ".asx" playlist's join
// none) and after a restart. No sound is played: the stations' addresses lead
// nowhere.
#include "e2e/support/FileChooser.h"
#include "e2e/support/Jobs.h"

#include "platform/win/Profile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

namespace e2e {

namespace {

// What a playlist of one station holds, by its kind, and whether its
// station joins the group chosen when it is imported.
struct Playlist {
    const char* name;
    const char* text;
    bool joinsGroup;
};

void PrintTo(const Playlist& playlist, std::ostream* out)
{
    *out << playlist.name;
}

// The station list filtered by a favourites group chosen in the tool bar's
// drop-down: three stations, the first in the group "Música".
class RadioFavourites : public ProgramTest, public ::testing::WithParamInterface<Playlist> {
protected:
    void WriteStations()
    {
        const std::string folder = m_dir.file("data") + "/melodara";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/Station.pls")
            << "[playlist]\r\nnumberofentries=3\r\n"
               "File1=http://127.0.0.1:9/uno\r\nTitle1=Emisora Uno\r\nFavorites1=1\r\n"
               "File2=http://127.0.0.1:9/dos\r\nTitle2=Emisora Dos\r\n"
               "File3=http://127.0.0.1:9/tres\r\nTitle3=Emisora Tres\r\n"
               "[favorites]\r\nnumberofentries=1\r\nFavorite1=Música\r\n";
    }

    // Whether the list's row (from 0) shows an address: dark text in its
    // URL column, at the main window's first size.
    static bool RowShown(const ProgramWindow& main, int row)
    {
        const std::vector<unsigned char> grey = Screen::GreyLevels(main.x + 445, main.y + 270 + 21 * row, 100, 10);
        return std::count_if(grey.begin(), grey.end(), [](unsigned char level) { return level < 110; }) > 20;
    }

    // The rows the list shows, of the first four.
    static int RowsShown(const ProgramWindow& main)
    {
        int rows = 0;
        while (rows < 4 && RowShown(main, rows))
            ++rows;
        return rows;
    }

    // Opens the drop-down by a click and takes its third entry, the group,
    // by keys.
    static void ChooseGroup(const ProgramWindow& main)
    {
        const auto open = [] { return IsOnScreen(+[](const ProgramWindow& w) { return w.type == "COMBO"; }); };
        ClickUntil({main.x + main.width - 127, main.y + 222}, open);
        ASSERT_TRUE(WaitForWindow(+[](const ProgramWindow& w) { return w.type == "COMBO"; }, 10000))
            << "the drop-down did not open";
        Screen::Keys({"Down", "Down", "Return"});
    }
};

// A playlist of a thousand stations handed over by a second start.
class RadioHandOver : public ProgramTest {
protected:
    std::string WriteThousandStations()
    {
        const std::string path = m_dir.file("home/mil.pls");
        std::filesystem::create_directories(m_dir.file("home"));
        std::ofstream list(path);
        constexpr int kStations = 1000;
        list << "[playlist]\nnumberofentries=" << kStations << "\n";
        for (int i = 1; i <= kStations; ++i)
            list << "File" << i << "=http://127.0.0.1:9/emisora/" << i << "\nTitle" << i << "=Emisora " << i << "\n";
        return path;
    }
};

} // namespace

// The list filled with a thousand stations handed over leaves the program
// free to answer a close that comes right after: the close start is told
// that the program closed, and the program ends.
TEST_F(RadioHandOver, ACloseRightAfterAThousandStationsAreHandedOverEndsTheProgram)
{
    const ProgramWindow main = StartToMainWindow();
    ASSERT_NE(main.id, 0u);
    const CommandResult handed = StartAgain({WriteThousandStations()});
    EXPECT_EQ(handed.exitCode, 0) << handed.errors;
    const CommandResult close = StartAgain({"close"});
    EXPECT_EQ(close.exitCode, 0) << close.errors;
    EXPECT_EQ(WaitExit(), 0) << Errors();
    EXPECT_NE(ReadWholeFile(m_dir.file("data") + "/melodara/Station.pls").find("/emisora/1000"), std::string::npos)
        << "the stations handed over were not kept";
}

// A playlist imported while a group is chosen: the list shows the group's
// stations alone (the imported one among them when it joins the group),
// then and after a restart, and the station file keeps the imported one in
// the group or in none, by the playlist's kind.
TEST_P(RadioFavourites, AfterAnImportAndARestartTheListShowsTheChosenGroupAlone)
{
    WriteStations();
    const std::string playlist = m_dir.file(std::string("home/") + GetParam().name);
    std::ofstream(playlist) << GetParam().text;
    const ProgramWindow main = StartToMainWindow();
    ASSERT_TRUE(ChooseTask(main, Task::Radio, kTaskRadio));
    ASSERT_TRUE(WaitUntil([&] { return RowsShown(main) == 3; })) << "the list does not show the three stations";
    ChooseGroup(main);
    ASSERT_TRUE(WaitUntil([] { return GetProfileInt("Settings", "Favorite", 0) == 1; })) << "the group was not chosen";
    ASSERT_TRUE(WaitUntil([&] { return RowsShown(main) == 1; })) << "the list shows more than the group";

    PressRadioTool(main, RadioTool::Import);
    ChooseInFileChooser(playlist);
    const std::string stations = m_dir.file("data") + "/melodara/Station.pls";
    const std::string imported = GetParam().joinsGroup ? "Favorites4=1\r\n" : "File4=";
    ASSERT_TRUE(WaitUntil([&] { return ReadWholeFile(stations).find(imported) != std::string::npos; }))
        << "the imported station is not saved as " << imported << ":\n" << ReadWholeFile(stations);
    if (!GetParam().joinsGroup) {
        EXPECT_EQ(ReadWholeFile(stations).find("Favorites4=1"), std::string::npos) << ReadWholeFile(stations);
    }
    const int rows = GetParam().joinsGroup ? 2 : 1;
    EXPECT_TRUE(WaitUntil([&] { return RowsShown(main) == rows; }, 10000))
        << "the list shows " << RowsShown(main) << " rows, not the group's " << rows;

    std::optional<ProgramWindow> again = Restart();
    ASSERT_TRUE(again);
    EXPECT_TRUE(WaitUntil([&] { return RowsShown(*again) == rows; }, 20000))
        << "after the restart the list shows " << RowsShown(*again) << " rows, not the group's " << rows;
    Shot();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RadioFavourites,
    ::testing::Values(
        Playlist{"mas.pls", "[playlist]\r\nnumberofentries=1\r\nFile1=http://127.0.0.1:9/cuatro\r\nTitle1=Emisora Cuatro\r\n", true},
        Playlist{"mas.m3u", "#EXTM3U\n#EXTINF:-1,Emisora Cuatro\nhttp://127.0.0.1:9/cuatro\n", false},
        Playlist{"mas.asx", "<asx version=\"3.0\">\n<entry>\n<title>Emisora Cuatro</title>\n"
                            "<ref href=\"http://127.0.0.1:9/cuatro\"/>\n</entry>\n</asx>\n", false}),
    [](const ::testing::TestParamInfo<Playlist>& info) {
        const std::string name = info.param.name;
        return name.substr(name.find('.') + 1);
    });

} // namespace e2e
