/*
 * Starts other programs without a shell and without waiting for them to end. ShellRun resolves the
 * name with findExecutable, splits the parameter text and starts the program itself; a name that
 * resolves to nothing goes to ShellOpen, which runs xdg-open. Both end in spawnDetached, while
 * StartProgram spawns on its own because it may need a working folder. A started child is handed
 * to reapInBackground, so true means started, not succeeded.
 */
#include "platform/win/ShellOpen.h"

#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Waits on a detached thread, so the caller returns at once and the ended child does not stay a
// zombie. The pid is captured by value because the thread outlives this call.
void reapInBackground(pid_t pid)
{
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
}

bool spawnDetached(const char* program, std::vector<std::string> args)
{
    // The pointers lead into args, which must stay alive and unchanged until the spawn returns;
    // the closing null ends the list for the new program.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program, nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    reapInBackground(pid);
    return true;
}

bool isExecutableFile(const std::string& path)
{
    struct stat st {};
    // The regular-file test matters because X_OK also succeeds on a folder that may be searched.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The file as an executable: itself when it names a path, else the first
// match on PATH; empty when it is none.
std::string findExecutable(const std::string& file)
{
    if (file.find('/') != std::string::npos)
        return isExecutableFile(file) ? file : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    // The <= lets an empty last entry count: "/bin:" gives "/bin", then "" at start 5, which is
    // searched as ".".
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + file;
        if (isExecutableFile(candidate))
            return candidate;
        start = end + 1;
    }
    return {};
}

} // namespace

bool ShellOpen(const std::string& target)
{
    if (target.empty())
        return false;
    return spawnDetached("xdg-open", {"xdg-open", target[0] == '-' ? "./" + target : target});
}

std::vector<std::string> SplitCommandLine(const std::string& parameters)
{
    std::vector<std::string> args;
    std::size_t i = 0, n = parameters.size();
    auto blank = [&](std::size_t k) { return parameters[k] == ' ' || parameters[k] == '\t'; };
    while (true) {
        while (i < n && blank(i))
            ++i;
        if (i >= n)
            return args;
        std::string arg;
        bool quoted = false;
        while (i < n && (quoted || !blank(i))) {
            char c = parameters[i];
            if (c == '\\') {
                std::size_t slashes = 0;
                for (; i < n && parameters[i] == '\\'; ++i)
                    ++slashes;
                bool beforeQuote = i < n && parameters[i] == '"';
                // Three backslashes before a quote give one backslash and a literal quote; two
                // give one backslash and leave the quote to open or close a group in the next
                // round.
                arg.append(beforeQuote ? slashes / 2 : slashes, '\\');
                if (beforeQuote && slashes % 2) {
                    arg += '"';
                    ++i;
                }
            } else if (c == '"') {
                if (quoted && i + 1 < n && parameters[i + 1] == '"') {
                    arg += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                arg += c;
                ++i;
            }
        }
        // Reached only after a non-blank character, so a bare "" still yields an empty argument. A
        // group left open runs to the end of the text.
        args.push_back(arg);
    }
}

bool ShellRun(const std::string& file, const std::string& parameters)
{
    std::string program = findExecutable(file);
    if (program.empty())
        return ShellOpen(file);
    // The resolved path contains a slash, so posix_spawnp does not search PATH a second time.
    std::vector<std::string> args{program};
    for (std::string& a : SplitCommandLine(parameters))
        args.push_back(std::move(a));
    return spawnDetached(program.c_str(), std::move(args));
}

bool StartProgram(const std::string& path, const std::string& workingFolder)
{
    if (path.empty())
        return false;
    std::string program = path;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    // Changes the folder in the child only, before the program is loaded, so a relative path is
    // looked up from workingFolder.
    if (!workingFolder.empty())
        ::posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    pid_t pid = 0;
    int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return false;
    reapInBackground(pid);
    return true;
}
