// The browser process (melodara-webview in the program folder): started
// with one end of a socket pair the program makes, so no other process can
// reach it, and ended with the program's browser or with the program.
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
    // Ends the process: closes the socket (the process ends on its end of
    // file), waits a little for it, then kills it; reaped either way.
    ~HelperProcess();

    // The helper of the program folder.
    static std::string ProgramHelper();

    // Starts path with the socket and the X window to show in; false, with
    // the reason in why, when the file is missing or cannot start.
    bool Start(const std::string& path, unsigned long window, std::string* why);
    // The program's end of the socket; -1 before Start or after the end.
    int Socket() const { return m_socket; }
    pid_t Pid() const { return m_pid; }
    // Whether the process still runs (reaps it when it has ended).
    bool Running();
    // Ends the process now, as the destructor does.
    void End();

private:
    int m_socket = -1;
    pid_t m_pid = -1;
};

} // namespace ui
