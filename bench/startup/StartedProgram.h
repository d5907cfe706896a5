// A program started as a user starts it, for the start-up benchmarks: a
// whole process in a process group of its own, with fresh settings (a new
// empty HOME and XDG folders in a folder of its own, the C locale), its
// output dropped. The program's profile says only that this is not the
// first start, so no question stands before its window. The whole group
// ends with the object (SIGTERM, SIGKILL after 5 s) and the folder goes;
// a process of the group that has ended meanwhile is passed over.
#pragma once

#include "ResidentPages.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// The resident memory (VmRSS) and the CPU time (user and system) so far of
// every process of a group: a program and the helpers it started.
struct GroupUsage {
    long rssKiB = 0;
    double cpuSeconds = 0;
};

class StartedProgram {
public:
    // settle, when given, writes more of the fresh profile before the start.
    explicit StartedProgram(const std::vector<std::string>& command, const std::function<void()>& settle = {});
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // False when it could not be started or has ended.
    bool Running() const;
    // Its process group (its own pid): the processes it and its helpers run in.
    pid_t Group() const { return m_pid; }
    GroupUsage Usage() const;
    // The pages the whole group holds, each counted once.
    ResidentPages Pages() const;
    // Each process of the group with its resident memory, one a line.
    std::string Describe() const;
    // Its settings folder (XDG_CONFIG_HOME), where its profile lies.
    std::string ConfigFolder() const { return m_home + "/config"; }

private:
    template <class Visit>
    void VisitGroup(const Visit& visit) const;

    std::string m_home;
    pid_t m_pid = -1;
};
