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

// A loaded X server can refuse a connection for a moment; the toolkit's own
// start-up would then fail without saying why.
bool WaitForDisplay()
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(20);
    for (;;) {
        if (Display* display = XOpenDisplay(nullptr)) {
            XCloseDisplay(display);
            return true;
        }
        if (steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(milliseconds(200));
    }
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    if (!WaitForDisplay()) {
        fprintf(stderr, "cannot open the X display\n");
        return 1;
    }
    // Start-up errors go to standard error instead of a log window never shown.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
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
