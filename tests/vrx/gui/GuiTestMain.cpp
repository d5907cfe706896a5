// Starts wxWidgets before the window tests run (under Xvfb); listing the
// tests needs no display.
#include "platform/ui/UiDispatcher.h"
#include "platform/ui/WxWindowing.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        fprintf(stderr, "cannot start wxWidgets (no display?)\n");
        return 1;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxInitAllImageHandlers();
    ui::InstallWxWindowing();
    ui::SetWakeHandler([] { wxTheApp->CallAfter([] { ui::DispatchPending(); }); });
    int result = RUN_ALL_TESTS();
    ui::SetWakeHandler({});
    wxEntryCleanup();
    return result;
}
