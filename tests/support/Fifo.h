// A FIFO with no writer, in a folder of its own: an open of it to read
// waits for ever. Within() runs a call on a thread of its own and gives
// what it returned, or nothing when it had not come back after ten
// seconds: then the FIFO's other end is opened and closed, which lets the
// waiting open through to an empty read, and the call is waited for.
#pragma once

#include "support/TempDir.h"

#include <chrono>
#include <future>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class Fifo {
public:
    explicit Fifo(const std::string& name) : m_path(m_dir.file(name)) { ::mkfifo(m_path.c_str(), 0600); }

    const std::string& Path() const { return m_path; }

    template <class Call>
    auto Within(Call call) -> std::optional<decltype(call())>
    {
        auto done = std::async(std::launch::async, call);
        if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
            return done.get();
        const int writer = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
        done.wait();
        return std::nullopt;
    }

private:
    TempDir m_dir;
    std::string m_path;
};
