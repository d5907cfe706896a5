// The browser process (melodara-webview in the program folder): started
// with one end of a socket pair the program makes, so no other process can
// reach it, and ended with the program's browser or with the program. The
// toolkit's loop reaps it as soon as it ends, however it ends (GLib's child
// watch), so no zombie stays while the program runs.
#pragma once

#include <string>
#include <sys/types.h>

namespace ui {

constexpr const char* kWebViewHelperFile = "melodara-webview";

class HelperProcess {
public:
    HelperProcess() = default;
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;
    // Ends the process, as End does.
    ~HelperProcess();

    // The helper of the program folder.
    static std::string ProgramHelper();

    // Starts path with the socket and the X window to show in; false, with
    // the reason in why, when the file is missing or cannot start.
    bool Start(const std::string& path, unsigned long window, std::string* why);
    // The program's end of the socket; -1 before Start or after the end.
    int Socket() const { return m_socket; }
    pid_t Pid() const { return m_pid; }
    // Whether the process still runs, as far as the toolkit's loop has seen.
    bool Running() const;
    // Ends the process without waiting for it: closes the socket (the
    // process ends on its end of file) and has the toolkit's loop kill it
    // should it still run 2 s later.
    void End();

private:
    struct Child;

    int m_socket = -1;
    pid_t m_pid = -1;
    // Shared with the toolkit's loop, which frees it once the process has
    // been reaped and the object let it go.
    Child* m_child = nullptr;
};

} // namespace ui
