#include "vrx/discdevice/UiQuestion.h"

#include "platform/ui/Messages.h"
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
    int answer = IDCANCEL;
};

bool Stopped(const AbortContext* context) {
    if (!context) return false;
    const std::atomic<bool>* abandoned = context->GetAbandonFlag();
    return context->IsCancelled() || (abandoned && abandoned->load());
}

}  // namespace

int AskOnUiThread(std::function<int()> box, const AbortContext* context) {
    if (Stopped(context)) return IDCANCEL;
    if (ui::IsUiThread()) return box();
    auto pending = std::make_shared<PendingAnswer>();
    ui::Post([pending, box = std::move(box)] {
        {
            std::lock_guard<std::mutex> lock(pending->lock);
            if (pending->dropped) return;
        }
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
            return IDCANCEL;
        }
        pending->answered.wait_for(lock, std::chrono::milliseconds(20));
    }
    return pending->answer;
}

}  // namespace Dravix
