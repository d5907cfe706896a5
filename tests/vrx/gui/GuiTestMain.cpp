// Starts wxWidgets before the window tests run (under Xvfb); listing the
// tests needs no display.
#include "platform/ui/UiDispatcher.h"
#include "platform/ui/WxWindowing.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// An X server resets when its last client leaves and refuses connections
// meanwhile; the toolkit's own start-up would then fail. The connection
// this returns is held until the toolkit has its own.
Display* WaitForDisplay()
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(20);
    for (;;) {
        if (Display* display = XOpenDisplay(nullptr))
            return display;
        if (steady_clock::now() >= deadline)
            return nullptr;
        std::this_thread::sleep_for(milliseconds(200));
    }
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    Display* probe = WaitForDisplay();
    if (!probe) {
        fprintf(stderr, "cannot open the X display\n");
        return 1;
    }
    // Start-up errors go to standard error instead of a log window never shown.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxApp::SetInstance(new wxApp);
    bool started = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
    XCloseDisplay(probe);
    if (!started) {
        fprintf(stderr, "cannot start wxWidgets\n");
        return 1;
    }
    wxInitAllImageHandlers();
    ui::InstallWxWindowing();
    ui::SetWakeHandler([] { wxTheApp->CallAfter([] { ui::DispatchPending(); }); });
    int result = RUN_ALL_TESTS();
    ui::SetWakeHandler({});
    wxEntryCleanup();
    return result;
}
