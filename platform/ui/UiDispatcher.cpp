/*
 * Carries calls from other threads to the UI thread through one queue guarded by one mutex. Post
 * appends a call and wakes whoever waits; the Dispatch functions take calls out and run them with
 * the mutex released, so a call may itself post. Send wraps its function in a posted call and
 * follows its progress through a shared state under the same mutex. SetUiThread must come first,
 * since until then no thread counts as the UI thread.
 */
#include "platform/ui/UiDispatcher.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace ui {
namespace {

// Progress of one Send, guarded by the dispatcher's mutex. Abandoned can only follow Waiting, so a
// function that has started is waited for to its end.
struct SendState {
    enum Phase { Waiting, Running, Done, Abandoned };
    Phase phase = Waiting;
    std::exception_ptr error;
};

struct Dispatcher {
    std::mutex mutex;
    std::condition_variable queued;
    std::condition_variable finished;
    std::deque<std::function<void()>> calls;
    std::function<void()> wake;
    std::atomic<std::thread::id> uiThread{};
};

Dispatcher& dispatcher()
{
    static Dispatcher d;
    return d;
}

} // namespace

void SetUiThread()
{
    dispatcher().uiThread = std::this_thread::get_id();
}

bool IsUiThread()
{
    return dispatcher().uiThread.load() == std::this_thread::get_id();
}

void Post(std::function<void()> fn)
{
    Dispatcher& d = dispatcher();
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        d.calls.push_back(std::move(fn));
        // Copied under the lock and called outside it, so the handler may use the dispatcher
        // without deadlock. A handler just replaced may therefore still be called once.
        wake = d.wake;
    }
    d.queued.notify_all();
    if (wake)
        wake();
}

bool Send(std::function<void()> fn, const std::atomic<bool>* abandon)
{
    if (IsUiThread()) {
        fn();
        return true;
    }
    Dispatcher& d = dispatcher();
    // Shared with the queued call, which outlives this function when the send is abandoned.
    auto state = std::make_shared<SendState>();
    Post([&d, state, fn = std::move(fn)] {
        {
            std::lock_guard<std::mutex> lock(d.mutex);
            if (state->phase == SendState::Abandoned)
                return;
            state->phase = SendState::Running;
        }
        std::exception_ptr error;
        try {
            fn();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(d.mutex);
            state->phase = SendState::Done;
            state->error = error;
        }
        d.finished.notify_all();
    });
    std::unique_lock<std::mutex> lock(d.mutex);
    while (state->phase != SendState::Done) {
        if (state->phase == SendState::Waiting && abandon && abandon->load()) {
            state->phase = SendState::Abandoned;
            return false;
        }
        // The abandon flag signals nobody, so it is polled every 20 ms. All senders share this
        // condition, hence the fresh look at the own phase after a wake-up.
        d.finished.wait_for(lock, std::chrono::milliseconds(20));
    }
    if (state->error)
        std::rethrow_exception(state->error);
    return true;
}

std::size_t DispatchPending()
{
    Dispatcher& d = dispatcher();
    std::size_t ran = 0;
    // Calls posted by the running ones are run too, before the return.
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> lock(d.mutex);
            if (d.calls.empty())
                return ran;
            call = std::move(d.calls.front());
            d.calls.pop_front();
        }
        call();
        ++ran;
    }
}

bool DispatchOne()
{
    Dispatcher& d = dispatcher();
    std::function<void()> call;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        if (d.calls.empty())
            return false;
        call = std::move(d.calls.front());
        d.calls.pop_front();
    }
    call();
    return true;
}

bool WaitForPending(DWORD milliseconds)
{
    Dispatcher& d = dispatcher();
    std::unique_lock<std::mutex> lock(d.mutex);
    auto pending = [&d] { return !d.calls.empty(); };
    // INFINITE means no deadline, so it must not be turned into a number of milliseconds.
    if (milliseconds == INFINITE) {
        d.queued.wait(lock, pending);
        return true;
    }
    return d.queued.wait_for(lock, std::chrono::milliseconds(milliseconds), pending);
}

void SetWakeHandler(std::function<void()> wake)
{
    Dispatcher& d = dispatcher();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.wake = std::move(wake);
}

} // namespace ui
