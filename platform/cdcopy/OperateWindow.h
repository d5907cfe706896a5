// The engine's operate window: a dialog with the procedure's title, a
// progress bar, a status line and a Cancel button, shown while a procedure
// runs on a worker thread. The calling thread keeps the window's events
// going (the contents of the program's other windows are disabled, their
// close buttons not) until the worker ends; closing the window meanwhile
// cancels the procedure. The window then stays until it is closed or deleted. In a process
// without the window toolkit (or without an application on it) the
// procedure simply runs on the calling thread, and a failure goes to
// standard error.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class OperateView;

class OperateWindow {
public:
    struct Job {
        std::atomic<double> percent{0};
        std::atomic<bool> cancel{false};
    };
    // The procedure fills error when it fails.
    using Procedure = std::function<bool(Job& job, std::string& error)>;

    OperateWindow();
    ~OperateWindow();

    // True when the procedure succeeded.
    bool Run(const std::string& title, const Procedure& procedure);
    // Cancel while a procedure runs becomes Close after it, and back.
    void ToggleCancelClose();
    void BringToTop();
    // The status line: the last procedure's outcome.
    std::string Status() const;

private:
    void LoadView();

    void* m_module = nullptr;
    std::unique_ptr<OperateView> m_view;
    std::string m_status;
};
