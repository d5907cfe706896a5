// The copy engine's operate window under Xvfb: a copy of the sox-made disc
// (its read and its write) shown to its end, then its Close button; a read
// that the program's close ends while it runs.
#include "../copy/CopyDrives.h"
#include "app/disc/CopyEngineModule.h"
#include "platform/cdcopy/OperateView.h"
#include "support/TempDir.h"
#include "vrx/VRXWinAppBase.h"
#include "vrx/gui/ScreenShots.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <memory>

namespace {

wxDialog* ShownOperateWindow() {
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

// The operate window made for a procedure (0 the read, 1 the write) of a
// copy of the reader's disc through the image into the writer.
void PrepareProcedure(CopyEngineModule& engine, const std::string& image, uint8_t mode) {
    CopyDeviceManager* manager = engine.Call().InitDeviceManager();
    ASSERT_EQ(manager->list.count, 2u);
    CopyOperation op;
    op.mode = mode;
    op.source = manager->list.devices[0];
    op.target = manager->list.devices[1];
    op.imagePath = image.c_str();
    ASSERT_EQ(engine.Call().InitOperateDialog(&op), 1);
}

// The engine loaded and its operate window made for a read.
void PrepareRead(CopyEngineModule& engine, const std::string& image) {
    ASSERT_TRUE(engine.Load(MXPARSER_PATH));
    PrepareProcedure(engine, image, 0);
}

// The read and then the write, each shown to its end with a full gauge
// (whatever the procedure last reported); then the Close button.
TEST(CopyEngineWindow, ShowsEachProcedureToItsEndAndClosesWithItsButton) {
    TempDir dir;
    if (UseCopyDrives(dir.path()).empty()) GTEST_SKIP() << "no disc fixtures";
    CopyEngineModule engine;
    const std::string image = dir.file("copy.xmd");
    ASSERT_TRUE(engine.Load(MXPARSER_PATH));
    wxDialog* window = nullptr;
    for (const bool write : {false, true}) {
        SCOPED_TRACE(write ? "write" : "read");
        ASSERT_NO_FATAL_FAILURE(PrepareProcedure(engine, image, write ? 1 : 0));
        EXPECT_EQ(write ? engine.Call().RecordingProcedure() : engine.Call().DumpingProcedure(), 0);
        engine.Call().ToggleCancelClose();
        engine.Call().BringToTop();
        EXPECT_EQ(engine.Call().GetFailedCount(), 0);
        window = ShownOperateWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_NE(Child<wxGauge>(window), nullptr);
        EXPECT_EQ(Child<wxGauge>(window)->GetValue(), 1000);
        EXPECT_EQ(Child<wxButton>(window)->GetLabel(), "Cerrar");
    }
    EXPECT_TRUE(std::filesystem::exists(image));
    EXPECT_TRUE(std::filesystem::exists(dir.file("w.cue")));

    wxButton* button = Child<wxButton>(window);
    EXPECT_TRUE(ShotOf(window, artifactPath("copy-engine.png")).IsOk());
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
    pump(100);
    EXPECT_EQ(ShownOperateWindow(), nullptr);
}

// The window's view from its module, running procedures of the test's
// that last report 40 %: one that succeeds ends with the gauge full, one
// that fails keeps it where it stood.
TEST(CopyEngineWindow, ASuccessfulProcedureEndsWithTheGaugeFull) {
    void* module = dlopen(MXOPERATE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto make = reinterpret_cast<MakeOperateViewCall>(dlsym(module, kMakeOperateView));
    ASSERT_NE(make, nullptr);
    std::unique_ptr<OperateView> view(make());
    ASSERT_NE(view, nullptr);
    const struct {
        bool succeeds;
        int gauge;
    } cases[] = {{true, 1000}, {false, 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.succeeds ? "succeeds" : "fails");
        OperateWindow::Job job;
        std::string error;
        const auto procedure = [&c](OperateWindow::Job& running, std::string&) {
            running.percent = 40;
            return c.succeeds;
        };
        EXPECT_EQ(view->Run("Leyendo", procedure, job, error), c.succeeds);
        wxDialog* window = ShownOperateWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Child<wxGauge>(window)->GetValue(), c.gauge);
    }
    view.reset();
    pump(100);
    dlclose(module);
}

// A disc of ten minutes, as the copy's end-to-end tests copy it.
std::string LongDisc(const std::string& folder) {
    const std::string command = std::string(std::getenv("MELODARA_SOURCE_DIR")) +
                                "/tests/fixtures/make_disc_fixtures.sh '" + folder + "' --long 600";
    return std::system(command.c_str()) == 0 ? folder + "/long.cue" : "";
}

// While a read runs, another window of the program keeps its close button
// (a disabled window's close never reaches the program) but its contents
// take no input; the program's close (as another start or a signal asks
// for it) then asks the operate window to close, which cancels the read:
// nothing of the image stays.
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
    CVRXWinAppBase app;
    wxTimer close;
    close.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        ranDuringTheRead = ShownOperateWindow() != nullptr;
        closable = main->IsEnabled();
        contentTookInput = content->IsEnabled();
        app.RequestClose();
    });
    close.StartOnce(1);
    EXPECT_EQ(engine.Call().DumpingProcedure(), 1);
    EXPECT_TRUE(ranDuringTheRead);
    EXPECT_TRUE(closable);
    EXPECT_FALSE(contentTookInput);
    EXPECT_EQ(engine.Call().GetFailedCount(), 1);
    EXPECT_FALSE(std::filesystem::exists(image));
    EXPECT_TRUE(content->IsEnabled()) << "the contents stayed disabled after the read";
    app.RefuseClose();
    engine.Call().DeleteOperateDialog();
    main->Destroy();
    pump(100);
}

}  // namespace
