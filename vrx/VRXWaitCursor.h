// The wait cursor shown while blocking work runs on the UI thread. The
// application base installs the hook that shows it when it starts;
// without one it does nothing.
#pragma once

#include <functional>

class CVRXWaitCursor {
public:
    CVRXWaitCursor();
    ~CVRXWaitCursor();
    CVRXWaitCursor(const CVRXWaitCursor&) = delete;
    CVRXWaitCursor& operator=(const CVRXWaitCursor&) = delete;

    // busy(true) when a wait begins, busy(false) when it ends; nested waits
    // call it once each.
    static void SetHook(std::function<void(bool busy)> hook);
};
