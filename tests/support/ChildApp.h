// Runs a whole start of an application object (AfxWinMain with its message
// loop) in a forked child, so that a crash or a hang fails the test alone.
// The child's exit status, or -1 when it did not exit by itself in time.
#pragma once

#include "platform/ui/Application.h"

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

inline int RunAppInChild(const std::function<int(char** argv)>& run, unsigned seconds = 120)
{
    pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(seconds);
        char name[] = "melodara";
        char* argv[] = {name, nullptr};
        ::_exit(run(argv));
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
