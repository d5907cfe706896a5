// The real program's first start with empty settings: before any window it
// asks whether to look for updates, in a box whose buttons read "Sí" and
// "No".
#include "platform/ui/SysColors.h"

#include "support/TempDir.h"
#include "vrx/gui/ScreenShots.h"

#include <gtest/gtest.h>

#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <csignal>
#include <cstdio>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kTitle = "Melodara Audio Studio";

std::string output(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p))
            out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// The program's visible window with the title, once it is there.
bool findWindow(Geometry& g)
{
    static const std::string search = std::string("xdotool search --onlyvisible --name '^") + kTitle + "$'";
    std::istringstream ids(output(search + " 2>/dev/null"));
    std::string id;
    if (!(ids >> id))
        return false;
    std::istringstream shell(output("xdotool getwindowgeometry --shell " + id));
    for (std::string line; std::getline(shell, line);)
        std::sscanf(line.c_str(), "X=%d", &g.x) || std::sscanf(line.c_str(), "Y=%d", &g.y) ||
            std::sscanf(line.c_str(), "WIDTH=%d", &g.width) || std::sscanf(line.c_str(), "HEIGHT=%d", &g.height);
    return g.width > 0 && g.height > 0;
}

int textWidth(const wxString& text, bool bold)
{
    wxScreenDC dc;
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    if (bold)
        font.MakeBold();
    dc.SetFont(font);
    return dc.GetTextExtent(text).x;
}

class FirstStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* sub : {"config", "data", "state", "runtime", "machine", "home"}) {
            ::mkdir(m_dir.file(sub).c_str(), 0700);
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::setenv("XDG_CONFIG_HOME", m_dir.file("config").c_str(), 1);
            ::setenv("XDG_DATA_HOME", m_dir.file("data").c_str(), 1);
            ::setenv("XDG_STATE_HOME", m_dir.file("state").c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", m_dir.file("runtime").c_str(), 1);
            ::setenv("MELODARA_MACHINE_DIR", m_dir.file("machine").c_str(), 1);
            ::setenv("HOME", m_dir.file("home").c_str(), 1);
            ::execl(MELODARA_EXE, MELODARA_EXE, static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    void TearDown() override
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    TempDir m_dir;
    pid_t m_pid = -1;
};

} // namespace

TEST_F(FirstStart, AsksAboutUpdatesWithButtonsReadingSiAndNo)
{
    ASSERT_GT(m_pid, 0);
    Geometry box;
    // A loaded machine starts the program slowly.
    ASSERT_TRUE(waitFor([&] { return findWindow(box); }, 60000)) << "no question on screen";
    pump(1500); // painted
    std::string path = artifactPath("message-box-question.png");
    std::string crop = std::to_string(box.width) + "x" + std::to_string(box.height) + "+" + std::to_string(box.x) +
                       "+" + std::to_string(box.y);
    ASSERT_EQ(std::system(("import -window root -crop " + crop + " +repage '" + path + "'").c_str()), 0);
    wxImage shot;
    ASSERT_TRUE(shot.LoadFile(path, wxBITMAP_TYPE_PNG));
    // The two buttons lie left and right of the middle, each with a
    // caption about as wide as its text: "Sí" in the default button's bold
    // face ("Yes" would be half as wide again, a blank button shows none).
    const int H = shot.GetHeight(), W = shot.GetWidth();
    int shown[] = {TextWidthIn(shot, wxRect(0, H / 2, W / 2, H / 2 - 8)),
                   TextWidthIn(shot, wxRect(W / 2, H / 2, W / 2, H / 2 - 8))};
    int expected[] = {textWidth(wxString::FromUTF8("Sí"), true), textWidth("No", false)};
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(shown[i], expected[i], std::max(3, expected[i] / 4)) << "caption " << i;
}
