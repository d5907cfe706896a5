// The UI-thread dispatcher: the one way a worker thread reaches a window.
// Post queues a call in order; Send runs it on the UI thread and waits, and
// can be abandoned so that a UI thread joining a worker never deadlocks.
// No wxWidgets here: the application object installs a wake handler that
// makes its event loop drain the queue, and tests drain it themselves.
#pragma once

#include "platform/win/WinTypes.h"

#include <atomic>
#include <cstddef>
#include <functional>

namespace ui {

// Marks the calling thread as the UI thread (start-up; tests).
void SetUiThread();
bool IsUiThread();

// Queues fn for the UI thread; calls run in the order they were posted.
void Post(std::function<void()> fn);

// Runs fn on the UI thread and waits for it (at once when called there).
// False when *abandon became true before fn started; fn then never runs.
// What fn throws on the UI thread is thrown again to the sender.
bool Send(std::function<void()> fn, const std::atomic<bool>* abandon = nullptr);

// Runs the queued calls (UI thread only); returns how many ran.
std::size_t DispatchPending();

// Runs the oldest queued call, if any (UI thread only); true when one ran.
bool DispatchOne();

// Waits until a call is queued or the time has passed; true when one is.
bool WaitForPending(DWORD milliseconds);

// Called after every Post from any thread: the event loop's wake-up.
void SetWakeHandler(std::function<void()> wake);

} // namespace ui
