// The exit status of a whole start, run in a child process.
#include "platform/ui/Application.h"
#include "platform/ui/UiDispatcher.h"
#include "support/ChildApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace {

enum class Ending { InStart, InLoop };

class EndingApp : public CWinApp {
public:
    explicit EndingApp(Ending ending) : m_ending(ending) {}

    BOOL InitInstance() override
    {
        // One ending throws straight out of InitInstance, the other from a posted call that runs
        // only once the start has returned TRUE and the loop dispatches it.
        if (m_ending == Ending::InStart)
            throw std::runtime_error("the start broke");
        ui::Post([] { throw std::runtime_error("the loop broke"); });
        return TRUE;
    }

private:
    Ending m_ending;
};

int RunApp(Ending ending)
{
    return RunAppInChild(
        [&](char** argv) {
            // The app is made inside the child and before AfxWinMain, which is handed only the
            // arguments and not the app.
            EndingApp app(ending);
            return AfxWinMain(1, argv);
        },
        60);
}

} // namespace

TEST(Application, UnhandledExceptionFailsTheStart)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs a display";
    EXPECT_EQ(RunApp(Ending::InStart), 1);
    EXPECT_EQ(RunApp(Ending::InLoop), 1);
}
