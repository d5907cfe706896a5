// The visualisation under the task pane while a station plays: a station
// of an icecast2 server on this machine, opened as a station file handed
// to the program, draws its bars there.
#include "e2e/support/ProgramTest.h"
#include "e2e/support/TaskPane.h"

#include "platform/win/Profile.h"

#include "support/RadioServer.h"

#include <cstdlib>
#include <fstream>

namespace e2e {

namespace {

class Visualisation : public ProgramTest {};

// The visualisation is the pane's width (204) and three quarters of it
// high, at the bottom left of the main window's area.
constexpr int kVisuWidth = 204;
constexpr int kVisuHeight = 204 * 3 / 4;

// How many colours the visualisation shows on the screen now.
int VisualisationColours(const ProgramWindow& main)
{
    const std::string crop = std::to_string(kVisuWidth) + "x" + std::to_string(kVisuHeight) + "+" +
                             std::to_string(main.x) + "+" + std::to_string(main.y + main.height - kVisuHeight);
    return std::atoi(CommandText({"import", "-window", "root", "-crop", crop, "-format", "%k", "info:"}).c_str());
}

} // namespace

TEST_F(Visualisation, DrawsBarsUnderTheTaskPaneWhileAStationPlays)
{
    if (!RadioServer::Available())
        GTEST_SKIP() << "icecast2, ffmpeg or curl is missing";
    RadioServer server;
    ASSERT_TRUE(server.Started());
    // A source that came before the server listened is started again.
    bool live = false;
    for (int attempt = 0; attempt < 3 && !live; ++attempt) {
        server.StartTone("/live.mp3", 300, 600);
        live = WaitUntil([&] { return server.MountLive("/live.mp3"); }, 10000);
    }
    ASSERT_TRUE(live);
    const std::string station = m_dir.file("Tono.pls");
    std::ofstream(station) << "[playlist]\nNumberOfEntries=1\nFile1=" << server.Url("/live.mp3")
                           << "\nTitle1=Tono de prueba\nLength1=-1\nVersion=2\n";

    const ProgramWindow main = StartToMainWindow();
    ASSERT_NE(main.id, 0u);
    // The user picks the bars of "Canales separados - FFT(Fire)", the third
    // type of the visualisation's menu (after "Pantalla Completa").
    ClickUntil({main.x + kVisuWidth / 2, main.y + main.height - kVisuHeight / 2}, [] { return IsOnScreen(IsMenu); }, 3);
    ASSERT_TRUE(WaitForWindow(IsMenu, 20000)) << "no menu on a right click of the visualisation";
    Screen::Keys({"Down", "Down", "Down", "Down", "Return"});
    ASSERT_TRUE(WaitUntil([] { return GetProfileInt("Settings", "LastVisualization", -2) == 2; }))
        << GetProfileInt("Settings", "LastVisualization", -2);
    EXPECT_TRUE(WaitUntil([] { return !IsOnScreen(IsMenu); }, 20000));
    const int silent = VisualisationColours(main);
    EXPECT_GT(silent, 0) << "no picture of the visualisation";
    // The user opens the station file with the program: the running one plays it.
    const CommandResult opened = StartAgain({station});
    EXPECT_EQ(opened.exitCode, 0) << opened.errors;
    EXPECT_TRUE(WaitUntil([&] { return VisualisationColours(main) > silent + 4; }))
        << "no bars drawn: " << silent << " colours silent, " << VisualisationColours(main) << " playing";
    Shot();
}

} // namespace e2e
