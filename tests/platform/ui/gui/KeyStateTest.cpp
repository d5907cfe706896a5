#include "platform/ui/Input.h"

#include "vrx/gui/ScreenShots.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

namespace {

struct ClickSeen {
    bool clicked = false;
    bool shift = false;
    bool control = false;
};

} // namespace

// The keys are let go before the program handles the click: the click
// still sees the modifier that was down when it was made.
TEST(KeyState, AClickSeesTheModifiersOfItsOwnMoment)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "keys", wxPoint(100, 100), wxSize(200, 150));
    auto* panel = new wxPanel(frame);
    ClickSeen seen;
    panel->Bind(wxEVT_LEFT_UP, [&](wxMouseEvent& event) {
        seen.clicked = true;
        seen.shift = GetKeyState(VK_SHIFT) < 0;
        seen.control = GetKeyState(VK_CONTROL) < 0;
        event.Skip();
    });
    frame->Show();
    frame->Raise();
    ASSERT_TRUE(waitFor([&] { return panel->IsShownOnScreen(); }));
    pump(100);

    wxUIActionSimulator sim;
    sim.MouseMove(panel->ClientToScreen(wxPoint(100, 60)));
    pump(60);
    sim.KeyDown(WXK_SHIFT);
    sim.MouseClick();
    sim.KeyUp(WXK_SHIFT);
    EXPECT_TRUE(waitFor([&] { return seen.clicked; }));
    EXPECT_TRUE(seen.shift);
    EXPECT_FALSE(seen.control);
    EXPECT_FALSE(GetKeyState(VK_SHIFT) < 0); // no event being handled: the keyboard now
    frame->Destroy();
    pump(30);
}
