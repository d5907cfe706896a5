// The desktop the program runs on in these tests: an X server of its own
// (Xvfb on a free display number), a window manager (openbox) and a
// notification area (trayer at the bottom right). DISPLAY names it while it
// runs. One desktop serves a whole test program.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

class Desktop {
public:
    // Screen size of the X server.
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 1024;
    // The X server takes this many clients at most (the least it allows), so
    // a test can fill it.
    static constexpr int kMaxClients = 64;

    Desktop() = default;
    ~Desktop() { Stop(); }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Starts the three and waits until each is up; false (with the reason
    // in Error) when one does not come up in time.
    bool Start();
    void Stop();
    const std::string& Display() const { return m_display; }
    const std::string& Error() const { return m_error; }

private:
    bool StartServer();
    pid_t Spawn(const std::vector<std::string>& argv);

    std::string m_display;
    std::string m_error;
    std::vector<pid_t> m_children; // in start order
};

} // namespace e2e
