// Where the shell calls into parts of the program that come with their own
// modules: the update check, the online station search
// and the visualisation under the task pane. Each module sets its entry
// when it is built in; until then the call does nothing but trace.
#pragma once

#include "platform/ui/Wnd.h"

#include <functional>
#include <memory>
#include <string>

class CWndVisu;

struct ShellHooks {
    // The update check dialog; quiet when the user asked for checks at start.
    std::function<void(bool quiet)> updateCheck;
    // The online station search dialog, on the page given (empty: its own).
    std::function<void(CWnd* owner, const std::string& url)> onlineSearch;
    // The visualisation window under the task pane.
    std::function<std::unique_ptr<CWndVisu>()> makeVisualization;
};

ShellHooks& GetShellHooks();
void TraceMissingShellHook();

// Calls the hook when it is set; traces that it is not otherwise.
template <typename Hook, typename... Args>
void RunShellHook(const Hook& hook, Args&&... args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
    else
        TraceMissingShellHook();
}
