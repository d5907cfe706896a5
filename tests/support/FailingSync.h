// Fails every file sync while it lives, as a disk that cannot keep what was
// written would, and counts the attempts: a writer that syncs before it
// reports a file written then reports a failure.
#pragma once

#include "platform/win/FileIo.h"

#include <atomic>
#include <cerrno>

class FailingSync {
public:
    FailingSync() : m_before(SetSyncCall(&Fail)) { s_attempts = 0; }
    ~FailingSync() { SetSyncCall(m_before); }
    FailingSync(const FailingSync&) = delete;
    FailingSync& operator=(const FailingSync&) = delete;

    static int Attempts() { return s_attempts; }

private:
    static int Fail(int)
    {
        ++s_attempts;
        errno = EIO;
        return -1;
    }

    static inline std::atomic<int> s_attempts{0};
    SyncCall m_before;
};
