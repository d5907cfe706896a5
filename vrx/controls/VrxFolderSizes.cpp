/*
 * Passes queued folders through one worker thread, which measures them in the order added and
 * posts each size to the UI thread.
 */
#include "vrx/controls/VrxFolderSizes.h"

#include "platform/ui/UiDispatcher.h"
#include "platform/win/Thread.h"
#include "vrx/VRXFileTool.h"

CVrxFolderSizes::CVrxFolderSizes(Handler handler)
    : m_handler(std::move(handler)), m_worker([this](std::stop_token stop) { Work(stop); })
{
}

CVrxFolderSizes::~CVrxFolderSizes()
{
    // Cancelled first, so a size already posted does not reach the handler once this object is
    // going.
    m_dialog.Cancel();
    m_worker.request_stop();
    m_worker.join();
}

void CVrxFolderSizes::Add(const std::string& folder)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_waiting.push_back(folder);
    }
    m_changed.notify_all();
}

void CVrxFolderSizes::Work(std::stop_token stop)
{
    SetThreadName(kThreadName);
    std::unique_lock<std::mutex> hold(m_lock);
    // After a stop, folders still queued keep the loop going: each is taken off with the stop
    // already set and posts nothing.
    while (m_changed.wait(hold, stop, [this] { return !m_waiting.empty(); })) {
        const std::string folder = m_waiting.front();
        m_waiting.pop_front();
        // The walk runs unlocked, so Add need not wait for a slow folder.
        hold.unlock();
        const ULONGLONG size = CVRXFileTool::GetFolderSize(folder, FALSE, stop);
        if (!stop.stop_requested())
            ui::Post([this, folder, size, token = m_dialog.MakeToken()] {
                token.Run([&] { m_handler(folder, size); });
            });
        hold.lock();
    }
}
