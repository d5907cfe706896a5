// The memory a group of processes holds, each physical page counted once:
// a page of a shared library that four processes map is one page of
// memory, which their resident sets summed count four times. The pages are
// told apart by their frame numbers in /proc/PID/pagemap, which the kernel
// shows only to a reader with CAP_SYS_ADMIN; without them the count falls
// back to the proportional set sizes summed (each shared page split among
// all the processes that map it, those outside the group included), and
// says so.
#pragma once

#include <string>
#include <unordered_set>

// The text of /proc/PID/FILE; empty when the process has gone (its files
// then fail to read, where a stream would throw).
std::string ProcessFile(const std::string& pid, const char* file);

// A figure in kilobytes of a process, from the line of /proc/PID/FILE that
// begins with the field ("VmRSS:" of "status"); 0 when there is none.
long ProcessKiB(const std::string& pid, const char* file, const std::string& field);

class ResidentPages {
public:
    // Adds the resident pages of the process (a pid under /proc).
    void Add(const std::string& pid);
    long KiB() const;
    // Whether KiB() counts distinct pages (false: proportional set sizes).
    bool Distinct() const { return m_framesShown; }

private:
    void AddFrames(const std::string& pid);

    std::unordered_set<unsigned long long> m_frames;
    long m_proportionalKiB = 0;
    bool m_framesShown = false;
};
