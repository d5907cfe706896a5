/*
 * Posts a question to the UI thread and waits for the answer in a state both threads share. The
 * worker wakes on the answer, or every 20 ms to look for a stop; then it marks the question
 * dropped, posts the closing of its box and returns IDCANCEL.
 */
#include "vrx/discdevice/UiQuestion.h"

#include "platform/ui/Messages.h"
#include "platform/ui/ModalDialogs.h"
#include "platform/ui/UiDispatcher.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace Dravix {

namespace {

struct PendingAnswer {
    std::mutex lock;
    std::condition_variable answered;
    bool done = false;
    bool dropped = false;
    bool asking = false;
    std::size_t depth = 0;  // modal dialogs below the question's box
    int answer = IDCANCEL;
};

bool Stopped(const AbortContext* context) {
    if (!context) return false;
    const std::atomic<bool>* abandoned = context->GetAbandonFlag();
    return context->IsCancelled() || (abandoned && abandoned->load());
}

// A box still on screen for a dropped question goes as Cancel would close it.
void CloseQuestion(PendingAnswer& pending) {
    std::size_t depth = 0;
    {
        std::lock_guard<std::mutex> lock(pending.lock);
        if (!pending.asking || pending.done) return;
        depth = pending.depth;
    }
    // Only dialogs above the question's starting depth go: with one already open, depth is 1 and
    // that one stays.
    ui::CancelModalDialogsAbove(depth);
}

}  // namespace

int AskOnUiThread(std::function<int()> box, const AbortContext* context) {
    if (Stopped(context)) return IDCANCEL;
    // Waiting here would block the very thread that has to show the box.
    if (ui::IsUiThread()) return box();
    // Shared ownership, since the UI thread may still use the state after the worker has returned.
    auto pending = std::make_shared<PendingAnswer>();
    ui::Post([pending, box = std::move(box)] {
        {
            std::lock_guard<std::mutex> lock(pending->lock);
            if (pending->dropped) return;
            pending->asking = true;
            pending->depth = ui::ModalDialogDepth();
        }
        // The lock is free while the box is open, so the worker can go on polling.
        int answer = box();
        std::lock_guard<std::mutex> lock(pending->lock);
        pending->answer = answer;
        pending->done = true;
        pending->answered.notify_all();
    });
    std::unique_lock<std::mutex> lock(pending->lock);
    while (!pending->done) {
        if (Stopped(context)) {
            pending->dropped = true;
            ui::Post([pending] { CloseQuestion(*pending); });
            return IDCANCEL;
        }
        pending->answered.wait_for(lock, std::chrono::milliseconds(20));
    }
    return pending->answer;
}

}  // namespace Dravix
