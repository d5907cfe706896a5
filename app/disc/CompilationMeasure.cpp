#include "app/disc/CompilationMeasure.h"

#include "platform/ui/UiDispatcher.h"

CCompilationMeasure::CCompilationMeasure(Measure measure, Handler handler)
    : m_measure(std::move(measure)), m_handler(std::move(handler)), m_worker([this] { Work(); })
{
}

CCompilationMeasure::~CCompilationMeasure()
{
    m_form.Cancel();
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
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

void CCompilationMeasure::Work()
{
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_changed.wait(hold, [this] { return m_stop || !m_waiting.empty(); });
        if (m_stop)
            return;
        const Entry asked = m_waiting.front();
        m_waiting.pop_front();
        m_working = true;
        hold.unlock();
        Entry entry = m_measure(asked.path, asked.audio);
        hold.lock();
        m_working = false;
        m_measured.push_back(std::move(entry));
        m_changed.notify_all();
        // One call for what is measured by the time the queue is empty.
        if (m_waiting.empty())
            ui::Post([this, token = m_form.MakeToken()] { token.Run([this] { Hand(); }); });
    }
}

void CCompilationMeasure::Hand()
{
    std::vector<Entry> measured;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        measured.swap(m_measured);
    }
    if (measured.empty())
        return;
    const std::size_t count = measured.size();
    m_handler(std::move(measured));
    m_handed += count;
}

void CCompilationMeasure::Finish()
{
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait(hold, [this] { return m_waiting.empty() && !m_working; });
    }
    Hand();
}
