/*
 * Tells one shared hook when a wait begins and ends, tied to object lifetime.
 */
#include "vrx/VRXWaitCursor.h"

#include <utility>

static std::function<void(bool)>& Hook()
{
    static std::function<void(bool)> hook;
    return hook;
}

void CVRXWaitCursor::SetHook(std::function<void(bool busy)> hook)
{
    Hook() = std::move(hook);
}

CVRXWaitCursor::CVRXWaitCursor()
{
    if (Hook())
        Hook()(true);
}

CVRXWaitCursor::~CVRXWaitCursor()
{
    // Looked up afresh, so a hook set mid-wait gets only this false.
    if (Hook())
        Hook()(false);
}
