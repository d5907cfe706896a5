// The copy engine's operate window under Xvfb: a read of the sox-made disc
// shown to its end, then its Close button.
#include "../copy/CopyDrives.h"
#include "app/disc/CopyEngineModule.h"
#include "support/TempDir.h"
#include "vrx/gui/ScreenShots.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/toplevel.h>

#include <filesystem>

namespace {

wxDialog* OperateWindow() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsShown() && d->GetTitle() == "Copiar Audio CD") return d;
    return nullptr;
}

template <class T>
T* Child(wxWindow* parent) {
    for (wxWindow* c : parent->GetChildren())
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
}

// The window as the screen shows it, saved as a PNG.
wxImage ShotOf(wxWindow* window, const std::string& path) {
    window->Raise();
    pump(300);
    wxRect r(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
    std::string command = "import -window root -crop " + std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
                          std::to_string(r.x) + "+" + std::to_string(r.y) + " +repage '" + path + "'";
    wxImage shot;
    if (std::system(command.c_str()) == 0) shot.LoadFile(path, wxBITMAP_TYPE_PNG);
    return shot;
}

TEST(CopyEngineWindow, ShowsTheReadToItsEndAndClosesWithItsButton) {
    TempDir dir;
    if (UseCopyDrives(dir.path()).empty()) GTEST_SKIP() << "no disc fixtures";
    CopyEngineModule engine;
    ASSERT_TRUE(engine.Load(MXPARSER_PATH));
    CopyDeviceManager* manager = engine.Call().InitDeviceManager();
    ASSERT_EQ(manager->list.count, 2u);
    CopyOperation op;
    op.source = manager->list.devices[0];
    op.target = manager->list.devices[1];
    std::string image = dir.file("copy.xmd");
    op.imagePath = image.c_str();
    ASSERT_EQ(engine.Call().InitOperateDialog(&op), 1);
    EXPECT_EQ(engine.Call().DumpingProcedure(), 0);
    engine.Call().ToggleCancelClose();
    engine.Call().BringToTop();
    EXPECT_EQ(engine.Call().GetFailedCount(), 0);
    EXPECT_TRUE(std::filesystem::exists(image));

    wxDialog* window = OperateWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(Child<wxGauge>(window), nullptr);
    EXPECT_EQ(Child<wxGauge>(window)->GetValue(), 1000);
    wxButton* button = Child<wxButton>(window);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetLabel(), "Cerrar");
    EXPECT_TRUE(ShotOf(window, artifactPath("copy-engine.png")).IsOk());
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
    pump(100);
    EXPECT_EQ(OperateWindow(), nullptr);
}

}  // namespace
