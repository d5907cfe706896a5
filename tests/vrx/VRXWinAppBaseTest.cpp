#include "vrx/VRXWinAppBase.h"

#include "platform/win/Sync.h"

#include <gtest/gtest.h>

namespace {

class RecordingApp : public CVRXWinAppBase {
public:
    void ActivateMainWindow() override { ++raised; }
    void OpenForwardedFile(const std::string& path) override { opened.push_back(path); }
    int raised = 0;
    std::vector<std::string> opened;
};

} // namespace

TEST(WinAppBase, ActivationRaisesOncePerSecondButOpensEveryFile)
{
    RecordingApp app;
    app.m_argv = {"melodara"};
    // Without profile strings the start-up ends early, after registering
    // the activation message.
    app.InitApplication();
    ASSERT_NE(CVRXWinAppBase::GetActivationMessage(), 0u);

    app.QueueHandOver({"melodara", "a.pls"});
    Sleep(800);
    app.QueueHandOver({"melodara", "b.pls"});
    Sleep(1200);
    app.QueueHandOver({"melodara"});
    EXPECT_EQ(app.raised, 2);
    EXPECT_EQ(app.opened, (std::vector<std::string>{"a.pls", "b.pls"}));
}

TEST(WinAppBase, ClosingSwallowsEveryMessage)
{
    RecordingApp app;
    MSG msg{};
    msg.message = WM_KEYDOWN;
    EXPECT_FALSE(app.PreTranslateMessage(&msg));
    app.m_bAcceptMessages = FALSE;
    EXPECT_TRUE(app.PreTranslateMessage(&msg));
}

TEST(WinAppBase, CommandLineSwitchesAndSlots)
{
    struct Case {
        std::vector<std::string> args;
        bool splash;
    };
    const Case cases[] = {
        {{"melodara", "-RegServer"}, false},
        {{"melodara", "/unregserver"}, false},
        {{"melodara", "RegServer"}, true},
        {{"melodara", "x.pls"}, true},
    };
    for (const Case& c : cases) {
        RecordingApp app;
        app.m_argv = c.args;
        app.ParseCommandLineArgs();
        EXPECT_EQ(app.m_CmdInfo.m_bShowSplash, c.splash ? TRUE : FALSE) << c.args[1];
    }
}
