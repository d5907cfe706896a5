// The exit status of a whole start, run in a child process.
#include "platform/ui/Application.h"
#include "platform/ui/UiDispatcher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum class Ending { InStart, InLoop };

class EndingApp : public CWinApp {
public:
    explicit EndingApp(Ending ending) : m_ending(ending) {}

    BOOL InitInstance() override
    {
        if (m_ending == Ending::InStart)
            throw std::runtime_error("the start broke");
        ui::Post([] { throw std::runtime_error("the loop broke"); });
        return TRUE;
    }

private:
    Ending m_ending;
};

// The child's exit status, or -1 when it did not exit by itself in time.
int RunApp(Ending ending)
{
    pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(60);
        EndingApp app(ending);
        char name[] = "melodara";
        char* argv[] = {name, nullptr};
        ::_exit(AfxWinMain(1, argv));
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

TEST(Application, UnhandledExceptionFailsTheStart)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs a display";
    EXPECT_EQ(RunApp(Ending::InStart), 1);
    EXPECT_EQ(RunApp(Ending::InLoop), 1);
}
