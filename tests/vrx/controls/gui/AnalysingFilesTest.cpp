// The analysing window over a loop of items: the bar and the item text
// follow the steps, a real click on its button cancels the loop, and the
// program's other windows take no input while a step runs.
#include "vrx/controls/VrxAnalysingFiles.h"

#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <wx/evtloop.h>
#include <wx/uiaction.h>

namespace {

constexpr UINT kButtonId = 10;

// The program's loops run from an event handler: the toolkit's event loop
// is active, and a step lets it take the window system's input.
class AnalysingFiles : public ::testing::Test {
protected:
    wxGUIEventLoop loop;
    wxEventLoopActivator active{&loop};
};

// Without a window manager a place given before a window was mapped is
// lost: windows are placed once shown.
void placeShown(CWnd& window, int x, int y)
{
    waitFor([&] { return WxWidgetOf(window.m_hWnd)->IsShownOnScreen(); });
    window.SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    pump(100);
}

// A top-level window with one button that counts its clicks.
class Other : public CWnd {
public:
    Other()
    {
        CreateEx(0, "AnalysingTestOwner", "Lista", WS_POPUP | WS_CAPTION | WS_VISIBLE, RECT{600, 500, 900, 650},
                 nullptr, 0);
        button = ::CreateWindowEx(0, "Button", "Pulsar", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE, 20, 20, 160, 60,
                                  m_hWnd, kButtonId, nullptr);
    }
    ~Other() override { DestroyWindow(); }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == WM_COMMAND && LOWORD(static_cast<DWORD>(wParam)) == kButtonId)
            ++clicks;
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
    HWND button = nullptr;
    int clicks = 0;
};

// Presses the left button over the middle of a window: the events reach
// the program only when it next lets the toolkit run.
void pressOver(HWND hwnd)
{
    wxWindow* widget = WxWidgetOf(hwnd);
    wxUIActionSimulator sim;
    sim.MouseMove(widget->ClientToScreen(wxPoint(widget->GetClientSize().x / 2, widget->GetClientSize().y / 2)));
    sim.MouseClick();
}

// One item of the caller's loop: some work, then the step.
void work(CVrxAnalysingFiles& dialog, const std::string& item)
{
    wxMilliSleep(10);
    dialog.Step(item);
}

} // namespace

TEST_F(AnalysingFiles, StepsMoveTheBarAndTheItemTextThenFinishCloses)
{
    Other owner;
    CVrxAnalysingFiles dialog(&owner);
    dialog.m_nTotal = 5;
    EXPECT_FALSE(dialog.IsCreated());
    for (int i = 1; i <= 5; ++i) {
        std::string item = "/música/pista " + std::to_string(i) + ".wav";
        dialog.Step(item);
        ASSERT_TRUE(dialog.IsWindow());
        EXPECT_TRUE(dialog.IsWindowVisible());
        EXPECT_EQ(dialog.Bar().GetPos(), i);
        EXPECT_EQ(dialog.ItemLabel().GetWindowText(), item);
    }
    // The range is the total: the fifth step fills the bar.
    EXPECT_NE(dialog.Bar().DisplayText().find("100"), std::string::npos);
    EXPECT_EQ(dialog.GetWindowText(), "Progreso");
    EXPECT_EQ(dialog.Button().GetWindowText(), "&Cancelar");
    EXPECT_FALSE(dialog.Results().IsWindowVisible());
    EXPECT_FALSE(dialog.IsClosed());

    // Nothing sets results: the result view is not shown, the window ends.
    dialog.Finish(true);
    EXPECT_TRUE(dialog.IsClosed());
    EXPECT_FALSE(dialog.IsWindow());
}

TEST_F(AnalysingFiles, ResultViewStaysOpenWithTheListAndAccept)
{
    CVrxAnalysingFiles dialog(nullptr);
    dialog.Step("a.xyz");
    dialog.m_bHasResults = true;
    dialog.Finish(true);
    ASSERT_TRUE(dialog.IsWindow());
    EXPECT_FALSE(dialog.IsClosed());
    EXPECT_TRUE(dialog.Results().IsWindowVisible());
    EXPECT_FALSE(dialog.Bar().IsWindowVisible());
    EXPECT_FALSE(dialog.ItemLabel().IsWindowVisible());
    EXPECT_EQ(dialog.Button().GetWindowText(), "&Aceptar");
    // Closing the window ends it like the button.
    dialog.SendMessage(WM_CLOSE);
    EXPECT_TRUE(dialog.IsClosed());
    EXPECT_FALSE(dialog.IsWindowVisible());
}

TEST_F(AnalysingFiles, ClickOnCancelDuringTheLoopStopsItAtTheNextCheck)
{
    CVrxAnalysingFiles dialog(nullptr);
    dialog.m_nTotal = 1000;
    int done = 0;
    for (; done < 1000 && !dialog.IsClosed(); ++done) {
        work(dialog, "pista " + std::to_string(done));
        if (done == 3) {
            placeShown(dialog, 300, 300);
            pressOver(dialog.Button().m_hWnd);
        }
    }
    EXPECT_TRUE(dialog.IsClosed());
    EXPECT_LT(done, 1000);
    EXPECT_GT(done, 4);
    EXPECT_FALSE(dialog.IsWindowVisible());
    dialog.Finish(false);
    EXPECT_FALSE(dialog.IsWindow());
}

TEST_F(AnalysingFiles, OtherWindowsTakeNoInputDuringTheSteps)
{
    Other other;
    placeShown(other, 40, 40);
    CVrxAnalysingFiles dialog(nullptr);
    dialog.m_nTotal = 60;
    dialog.Step("primero");
    placeShown(dialog, 500, 400);
    pressOver(other.button);
    for (int i = 2; i <= 60; ++i)
        work(dialog, "pista " + std::to_string(i));
    EXPECT_EQ(other.clicks, 0);
    dialog.Finish(false);
    EXPECT_TRUE(dialog.IsClosed());
    // The same click lands once no step runs.
    EXPECT_TRUE(other.IsWindowEnabled());
    clickOn(other.button);
    EXPECT_TRUE(waitFor([&] { return other.clicks == 1; }));
}
