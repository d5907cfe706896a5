// A list cell's drop-down list under a window manager, driven by real input
// (xdotool): it never stays over another program that takes the focus, the
// third time the list loses the keyboard it is cancelled, and moving or
// minimising its window cancels it at once.
#include "e2e/support/Command.h"
#include "e2e/support/Screen.h"

#include "platform/ui/UiDispatcher.h"
#include "platform/ui/WxWindowing.h"
#include "vrx/controls/XComboList.h"
#include "vrx/controls/XListCtrl.h"
#include "vrx/gui/ScreenShots.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

namespace {

// The other program's background: what the screen shows where it lies.
constexpr long kOtherColour = 0x20A040;

unsigned long XidOf(HWND hwnd)
{
    wxWindow* widget = WxWidgetOf(hwnd);
    GdkWindow* window = widget ? gtk_widget_get_window(widget->GetHandle()) : nullptr;
    return window ? gdk_x11_window_get_xid(window) : 0;
}

class DropDown : public ::testing::Test {
protected:
    // The toolkit starts on the desktop of the test program.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "e2e_dropdown_tests";
        static char* argv[] = {name, nullptr};
        delete wxLog::SetActiveTarget(new wxLogStderr);
        wxApp::SetInstance(new wxApp);
        ASSERT_TRUE(wxEntryStart(argc, argv) && wxTheApp->CallOnInit());
        ui::InstallWxWindowing();
        ui::SetWakeHandler([] { wxTheApp->CallAfter([] { ui::DispatchPending(); }); });
    }
    static void TearDownTestSuite()
    {
        ui::SetWakeHandler({});
        wxEntryCleanup();
    }
    void SetUp() override
    {
        ASSERT_TRUE(m_form.CreateEx(0, "DropDownForm", "Pistas", WS_POPUP | WS_CAPTION, RECT{100, 100, 500, 340},
                                    nullptr, 0));
        // A second child keeps the toolkit from stretching the list over the form.
        ASSERT_TRUE(m_caption.Create("Static", "Pistas del disco", WS_CHILD | WS_VISIBLE, RECT{10, 4, 300, 20},
                                     &m_form, 1000));
        ASSERT_TRUE(m_list.Create(WS_VISIBLE, RECT{10, 24, 390, 230}, &m_form, 1001));
        m_list.InsertColumn(0, "Título", HDF_LEFT, 200);
        m_list.InsertColumn(1, "Calidad", HDF_LEFT, 160);
        m_list.InsertRow(0, "Amanecer");
        m_list.SetCellDropList(0, 1, TRUE, &m_qualities, 4, 0);
        m_form.ShowWindow(SW_SHOW);
        ASSERT_TRUE(waitFor([&] { return XidOf(m_form.m_hWnd) && WxWidgetOf(m_form.m_hWnd)->IsShownOnScreen(); }));
        pump(300);
        Screen::Activate(XidOf(m_form.m_hWnd));
        pump(200);
    }
    void TearDown() override
    {
        StopOther();
        if (m_form.IsWindow())
            m_form.DestroyWindow();
        pump(100);
    }

    CXComboList* Combo() const { return m_list.GetComboList(); }
    bool Open() const { return Combo() && Combo()->IsWindowVisible(); }
    // Clicks the drop button of the row's quality cell and chooses the next
    // entry by a key: the cell shows it while the list is open.
    void OpenAndMoveDown()
    {
        RECT cell = m_list.GetCellRect(0, 1);
        const wxPoint button = WxWidgetOf(m_list.m_hWnd)->ClientToScreen(
            wxPoint(cell.right - RectHeight(cell) / 2, (cell.top + cell.bottom) / 2));
        // Clicked again while the list is not open: a click that reaches a
        // busy desktop before the window takes input is lost.
        for (int tries = 0; tries < 5 && !Open(); ++tries) {
            Screen::Click(button.x, button.y);
            waitFor([&] { return Open(); });
        }
        ASSERT_TRUE(waitFor([&] { return Open(); })) << "no drop-down list";
        pump(200);
        // Where the screen shows it: under the cell, from its left edge.
        const wxPoint under = WxWidgetOf(m_list.m_hWnd)->ClientToScreen(wxPoint(cell.left, cell.bottom - 1));
        const std::string info = CommandText({"xwininfo", "-id", std::to_string(XidOf(Combo()->m_hWnd))});
        auto field = [&](const std::string& label) { return std::atoi(info.c_str() + info.find(label) + label.size()); };
        EXPECT_NEAR(field("Absolute upper-left X:"), under.x, 2) << info;
        EXPECT_NEAR(field("Absolute upper-left Y:"), under.y, 2) << info;
        Screen::Keys({"Down"});
        ASSERT_TRUE(waitFor([&] { return m_list.GetItemText(0, 1) == "Baja"; }));
    }
    // Another program, over the drop-down list's place.
    void StartOther()
    {
        RECT r;
        Combo()->GetWindowRect(&r);
        const std::string geometry =
            "300x200+" + std::to_string(r.left - 40) + "+" + std::to_string(r.top - 40);
        m_other = fork();
        if (m_other == 0)
            ExecArgv({"xmessage", "-bg", "#20a040", "-geometry", geometry, "Otro programa"});
        ASSERT_GT(m_other, 0);
        ASSERT_TRUE(waitFor([&] { return !OtherWindow().empty(); }, 10000)) << "xmessage shows no window";
    }
    void StopOther()
    {
        if (m_other <= 0)
            return;
        kill(m_other, SIGTERM);
        waitpid(m_other, nullptr, 0);
        m_other = -1;
    }
    static std::string OtherWindow()
    {
        return CommandText({"xdotool", "search", "--onlyvisible", "--class", "Xmessage"});
    }
    // The colour the screen shows in the middle of the drop-down list.
    long ColourOverTheList() const
    {
        RECT r;
        Combo()->GetWindowRect(&r);
        return Screen::Pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void ActivateOther()
    {
        Screen::Activate(std::stoul(OtherWindow()));
        pump(300);
    }
    void ActivateForm()
    {
        Screen::Activate(XidOf(m_form.m_hWnd));
        pump(300);
    }

    std::vector<std::string> m_qualities{"Alta", "Baja", "Media", "Máxima"};
    CWnd m_form;
    CWnd m_caption;
    CXListCtrl m_list;
    pid_t m_other = -1;
};

} // namespace

TEST_F(DropDown, StaysUnderAnotherProgramAndTheThirdFocusLossCancelsIt)
{
    OpenAndMoveDown();
    StartOther();
    ActivateOther();
    ASSERT_TRUE(Open()) << "a first loss of the keyboard leaves the list open";
    EXPECT_EQ(Combo()->GetFocusLosses(), 1);
    EXPECT_TRUE(waitFor([&] { return ColourOverTheList() == kOtherColour; }))
        << "the drop-down list stays over the other program";
    Screen::Shot("dropdown-under-other-program.png");

    ActivateForm();
    EXPECT_NE(ColourOverTheList(), kOtherColour) << "the list comes back with its window";
    Screen::Shot("dropdown-over-its-window.png");
    ActivateOther();
    ASSERT_TRUE(Open()) << "a second loss leaves it open too";
    EXPECT_EQ(Combo()->GetFocusLosses(), 2);
    ActivateForm();
    ActivateOther();
    EXPECT_TRUE(waitFor([&] { return !Combo(); })) << "the third loss cancels the list";
    EXPECT_EQ(m_list.GetItemText(0, 1), "Alta") << "cancelled: the cell keeps its text";
}

TEST_F(DropDown, MovingOrMinimisingItsWindowCancelsIt)
{
    const unsigned long form = XidOf(m_form.m_hWnd);
    OpenAndMoveDown();
    RunCommand({"xdotool", "windowmove", "--sync", std::to_string(form), "160", "140"});
    EXPECT_TRUE(waitFor([&] { return !Combo(); })) << "moved: the list stays behind";
    EXPECT_EQ(m_list.GetItemText(0, 1), "Alta");

    ActivateForm();
    OpenAndMoveDown();
    RunCommand({"xdotool", "windowminimize", "--sync", std::to_string(form)});
    EXPECT_TRUE(waitFor([&] { return !Combo(); })) << "minimised: the list stays on the screen";
    EXPECT_EQ(m_list.GetItemText(0, 1), "Alta");
}

} // namespace e2e
