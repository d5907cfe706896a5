// The bound on the wait of a program that a signal ends: its cancelled jobs
// get that long to come to rest (the count stops once they have); a job whose cancel never returns (a read
// blocked on a drive, a hung mount) does not keep the process beyond it.
// At the deadline the program says so on standard error and in the trace
// and ends at once with status 1: what the jobs were writing keeps its
// unfinished-file notes, which the next start finishes or removes.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

class CVRXEndingDeadline {
public:
    CVRXEndingDeadline() = default;
    CVRXEndingDeadline(const CVRXEndingDeadline&) = delete;
    CVRXEndingDeadline& operator=(const CVRXEndingDeadline&) = delete;
    ~CVRXEndingDeadline() { Cancel(); }

    // Counts from now, once: a later call changes nothing.
    void Start(unsigned milliseconds);
    // The program ended in time: the count stops and its thread is joined.
    void Cancel();

private:
    void Count(unsigned milliseconds);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_cancelled = false;
    std::thread m_thread;
};
