// The burn form's measuring of its entries, off the UI thread: each entry
// added to the compilation is measured once (for an audio disc the size of
// its audio data, or why the list does not take it; for a data disc the
// file's length or the folder's whole size), and the results reach the form
// on the UI thread, a batch at a time.
#pragma once

#include "platform/win/Subscription.h"
#include "platform/win/WinTypes.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CCompilationMeasure {
public:
    struct Entry {
        std::string path;
        bool audio = false;
        ULONGLONG bytes = 0;
        unsigned refusal = 0; // a string id: why an audio disc does not take the file
    };
    // How one entry is measured (on the worker).
    using Measure = std::function<Entry(const std::string& path, bool audio)>;
    // Where the measured entries go (on the UI thread).
    using Handler = std::function<void(std::vector<Entry>)>;

    CCompilationMeasure(Measure measure, Handler handler);
    // The entry being measured is finished, the others are not.
    ~CCompilationMeasure();

    void Add(const std::vector<std::string>& paths, bool audio);
    // Whether an entry asked for has not reached the handler yet.
    bool Busy() const { return m_asked > m_handed; }
    // Waits for every entry asked for and hands them to the handler at once.
    void Finish();

private:
    void Work();
    void Hand();

    Measure m_measure;
    Handler m_handler;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Entry> m_waiting;
    std::vector<Entry> m_measured;
    bool m_working = false;
    bool m_stop = false;
    std::size_t m_asked = 0, m_handed = 0; // UI thread
    Subscription m_form;
    std::thread m_worker;
};
