// The burn form's measuring of its entries, off the UI thread: each entry
// added to the compilation is measured once (for an audio disc the size of
// its audio data, or why the list does not take it; for a data disc the
// file's length or the folder's whole size), and the results reach the form
// on the UI thread, each batch of entries added together whole.
#pragma once

#include "platform/win/Subscription.h"
#include "platform/win/WinTypes.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

class CCompilationMeasure {
public:
    struct Entry {
        std::string path;
        bool audio = false;
        ULONGLONG bytes = 0;
        unsigned refusal = 0; // a string id: why the disc does not take the file
    };
    // How one entry is measured (on the worker); it gives up soon once the
    // stop is requested (what it gives then is dropped).
    using Measure = std::function<Entry(const std::string& path, bool audio, std::stop_token stop)>;
    // Where the measured entries go (on the UI thread).
    using Handler = std::function<void(std::vector<Entry>)>;
    // Called by Finish on the UI thread while it waits, with how many
    // entries are measured of those it waits for and the entry under way;
    // false ends the wait.
    using KeepWaiting = std::function<bool(std::size_t measured, std::size_t total, const std::string& underWay)>;

    CCompilationMeasure(Measure measure, Handler handler);
    // Stops the measure under way and joins the worker; nothing more
    // reaches the handler.
    ~CCompilationMeasure();

    // One batch: its entries reach the handler together.
    void Add(const std::vector<std::string>& paths, bool audio);
    // Whether an entry asked for has not reached the handler yet.
    bool Busy() const { return m_asked > m_handed; }
    // Waits for every entry asked for and hands them to the handler at once;
    // after a short while without it, keepWaiting is asked between waits.
    // False when it ended the wait first: the entries go on being measured
    // and reach the handler as ever.
    bool Finish(const KeepWaiting& keepWaiting);

private:
    void Work(std::stop_token stop);
    bool AllMeasured() const { return m_waiting.empty() && !m_working; }
    void Hand(bool everything);

    Measure m_measure;
    Handler m_handler;
    std::mutex m_lock;
    std::condition_variable_any m_changed;
    std::deque<Entry> m_waiting;
    std::vector<Entry> m_measured;
    // How many of the measured entries end their batches.
    std::size_t m_whole = 0;
    std::string m_underWay;
    bool m_working = false;
    std::size_t m_asked = 0, m_handed = 0; // UI thread
    Subscription m_form;
    // Declared last: it starts once the members it uses are there.
    std::jthread m_worker;
};
