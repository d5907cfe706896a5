#include "platform/win/ShellOpen.h"

#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

bool ShellOpen(const std::string& target)
{
    if (target.empty())
        return false;
    std::string arg = target[0] == '-' ? "./" + target : target;
    char program[] = "xdg-open";
    char* argv[] = {program, arg.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return false;
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}
