// Runs a check in a forked child that lacks the test user's rights: root
// passes every permission check, so a child of root drops to "nobody".
// Returns the body's result as the child's exit status, or -1.
#pragma once

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

inline int RunUnprivileged(const std::function<int()>& body)
{
    pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
