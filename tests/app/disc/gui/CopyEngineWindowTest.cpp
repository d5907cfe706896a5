// The copy engine's operate window under Xvfb: a read of the sox-made disc
// shown to its end, then its Close button; a read that the program's close
// ends while it runs.
#include "../copy/CopyDrives.h"
#include "app/disc/CopyEngineModule.h"
#include "platform/ui/ModalDialogs.h"
#include "support/TempDir.h"
#include "vrx/gui/ScreenShots.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <cstdlib>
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

// The engine loaded and its operate window made for a read of the reader's
// disc into the image.
void PrepareRead(CopyEngineModule& engine, const std::string& image) {
    ASSERT_TRUE(engine.Load(MXPARSER_PATH));
    CopyDeviceManager* manager = engine.Call().InitDeviceManager();
    ASSERT_EQ(manager->list.count, 2u);
    CopyOperation op;
    op.source = manager->list.devices[0];
    op.target = manager->list.devices[1];
    op.imagePath = image.c_str();
    ASSERT_EQ(engine.Call().InitOperateDialog(&op), 1);
}

TEST(CopyEngineWindow, ShowsTheReadToItsEndAndClosesWithItsButton) {
    TempDir dir;
    if (UseCopyDrives(dir.path()).empty()) GTEST_SKIP() << "no disc fixtures";
    CopyEngineModule engine;
    const std::string image = dir.file("copy.xmd");
    ASSERT_NO_FATAL_FAILURE(PrepareRead(engine, image));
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

// A disc of ten minutes, as the copy's end-to-end tests copy it.
std::string LongDisc(const std::string& folder) {
    const std::string command = std::string(std::getenv("MELODARA_SOURCE_DIR")) +
                                "/tests/fixtures/make_disc_fixtures.sh '" + folder + "' --long 600";
    return std::system(command.c_str()) == 0 ? folder + "/long.cue" : "";
}

// While a read runs, another window of the program keeps its close button
// (a disabled window's close never reaches the program) but its contents
// take no input; the program's close then asks the operate window to close,
// which cancels the read: nothing of the image stays.
TEST(CopyEngineWindow, TheProgramsCloseCancelsARunningReadAndItsWindowsStayClosable) {
    TempDir dir;
    const std::string disc = LongDisc(dir.path());
    ASSERT_FALSE(disc.empty());
    UseCopyDrives(dir.path(), disc);
    auto* main = new wxDialog(nullptr, wxID_ANY, "Principal");
    auto* content = new wxButton(main, wxID_ANY, "Inicio");
    main->Show();
    pump(100);
    CopyEngineModule engine;
    const std::string image = dir.file("copy.xmd");
    ASSERT_NO_FATAL_FAILURE(PrepareRead(engine, image));

    bool ranDuringTheRead = false, closable = false, contentTookInput = true;
    wxTimer close;
    close.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        ranDuringTheRead = OperateWindow() != nullptr;
        closable = main->IsEnabled();
        contentTookInput = content->IsEnabled();
        ui::CloseToolkitWindows();
    });
    close.StartOnce(1);
    EXPECT_EQ(engine.Call().DumpingProcedure(), 1);
    EXPECT_TRUE(ranDuringTheRead);
    EXPECT_TRUE(closable);
    EXPECT_FALSE(contentTookInput);
    EXPECT_EQ(engine.Call().GetFailedCount(), 1);
    EXPECT_FALSE(std::filesystem::exists(image));
    EXPECT_TRUE(content->IsEnabled()) << "the contents stayed disabled after the read";
    engine.Call().DeleteOperateDialog();
    main->Destroy();
    pump(100);
}

}  // namespace
