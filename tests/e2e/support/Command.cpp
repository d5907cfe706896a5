/*
 * Forks a child that runs an argument vector with its output and errors on two pipes, and collects
 * both until they close or the time is up. RunCommand makes the pipes and reaps the child, Drain
 * reads them, and CommandText reduces the result to the output alone. The exit code starts at -1
 * and keeps it unless the child exits by itself in time.
 */
#include "e2e/support/Command.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void ExecChild(const std::vector<std::string>& argv, int out, int err)
{
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0)
        ::dup2(devNull, STDIN_FILENO);
    ExecArgv(argv);
}

// Reads both pipes until they close or the time is up; false on time-out.
bool Drain(int out, int err, CommandResult& result, Clock::time_point end)
{
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* sinks[2] = {&result.output, &result.errors};
    int open = 2;
    while (open > 0) {
        // Counted anew towards a fixed end, so a child that keeps writing gets no extra time.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            return false;
        if (::poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR)
            return false;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[8192];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // poll skips negative descriptors, so a closed pipe is left out while the other is
                // still read.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    return true;
}

} // namespace

void ExecArgv(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

CommandResult RunCommand(const std::vector<std::string>& argv, int timeoutMs)
{
    CommandResult result;
    int out[2], err[2];
    if (argv.empty() || ::pipe2(out, O_CLOEXEC) != 0)
        return result;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return result;
    }
    const pid_t pid = ::fork();
    if (pid == 0)
        ExecChild(argv, out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    // Needs the parent's write ends closed first: with one left open, the reads would never see
    // the end of the pipe.
    const bool done = pid > 0 && Drain(out[0], err[0], result, Clock::now() + std::chrono::milliseconds(timeoutMs));
    ::close(out[0]);
    ::close(err[0]);
    if (pid <= 0)
        return result;
    if (!done)
        ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal keeps -1; one whose program could not be run gives 127.
    if (done && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

std::string CommandText(const std::vector<std::string>& argv, int timeoutMs)
{
    CommandResult result = RunCommand(argv, timeoutMs);
    return result.exitCode == 0 ? result.output : std::string();
}

} // namespace e2e
