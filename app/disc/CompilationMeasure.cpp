/*
 * Measures queued entries one at a time on a worker thread and gives the results back on the UI
 * thread. Add fills m_waiting; Work takes from its front, measures without the lock and appends to
 * m_measured; Hand moves results out and calls the handler, either from a posted call or from
 * Finish. m_lock guards the queue, the results and the state of the entry under way, while m_asked
 * and m_handed belong to the UI thread and need no lock.
 */
#include "app/disc/CompilationMeasure.h"

#include "platform/ui/UiDispatcher.h"

#include <algorithm>
#include <chrono>

namespace {

// How long Finish waits before it first asks whether to go on waiting
// (a quick measure shows no window), and between its askings.
constexpr std::chrono::milliseconds kQuietWait{300}, kAskEvery{50};

} // namespace

CCompilationMeasure::CCompilationMeasure(Measure measure, Handler handler)
    : m_measure(std::move(measure)), m_handler(std::move(handler)),
      m_worker([this](std::stop_token stop) { Work(stop); })
{
}

CCompilationMeasure::~CCompilationMeasure()
{
    m_form.Cancel();
    m_worker.request_stop();
    m_worker.join();
}

void CCompilationMeasure::Add(const std::vector<std::string>& paths, bool audio)
{
    if (paths.empty())
        return;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (const std::string& path : paths)
            m_waiting.push_back({path, audio});
    }
    m_asked += paths.size();
    m_changed.notify_all();
}

void CCompilationMeasure::Work(std::stop_token stop)
{
    std::unique_lock<std::mutex> hold(m_lock);
    // With a stop requested and entries still queued the wait returns true, so the check after the
    // measure is what ends the thread then.
    while (m_changed.wait(hold, stop, [this] { return !m_waiting.empty(); })) {
        const Entry asked = m_waiting.front();
        m_waiting.pop_front();
        m_working = true;
        m_underWay = asked.path;
        hold.unlock();
        Entry entry = m_measure(asked.path, asked.audio, stop);
        hold.lock();
        m_working = false;
        if (stop.stop_requested())
            return;
        m_measured.push_back(std::move(entry));
        m_changed.notify_all();
        // The batches added so far are whole once the queue is empty: one
        // call hands them.
        if (m_waiting.empty()) {
            // Adding 2 paths while 3 are still being measured gives one call with 5. An entry of a
            // later batch measured before that call runs lies past m_whole and stays for the next
            // one.
            m_whole = m_measured.size();
            ui::Post([this, token = m_form.MakeToken()] { token.Run([this] { Hand(false); }); });
        }
    }
}

void CCompilationMeasure::Hand(bool everything)
{
    std::vector<Entry> measured;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const std::size_t count = everything ? m_measured.size() : m_whole;
        measured.assign(std::make_move_iterator(m_measured.begin()),
                        std::make_move_iterator(m_measured.begin() + static_cast<std::ptrdiff_t>(count)));
        m_measured.erase(m_measured.begin(), m_measured.begin() + static_cast<std::ptrdiff_t>(count));
        m_whole = 0;
    }
    if (measured.empty())
        return;
    const std::size_t count = measured.size();
    m_handler(std::move(measured));
    // Added after the handler returns, so Busy still holds inside it.
    m_handed += count;
}

bool CCompilationMeasure::Finish(const KeepWaiting& keepWaiting)
{
    const std::size_t total = m_asked - m_handed;
    {
        std::unique_lock<std::mutex> hold(m_lock);
        const auto measured = [this] { return AllMeasured(); };
        for (bool done = m_changed.wait_for(hold, kQuietWait, measured); !done;
             done = m_changed.wait_for(hold, kAskEvery, measured)) {
            // The entry under way has left the queue but counts as unmeasured. Entries added
            // during keepWaiting can lift this above total, hence the min: total 2 with 3 left
            // gives 0 measured.
            const std::size_t left = m_waiting.size() + (m_working ? 1 : 0);
            const std::string underWay = m_underWay;
            hold.unlock();
            const bool goOn = keepWaiting(total - std::min(left, total), total, underWay);
            hold.lock();
            if (!goOn)
                return false;
        }
    }
    Hand(true);
    return true;
}
