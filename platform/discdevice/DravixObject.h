// Internal base of the library's handles and the error record of one call.
#pragma once

#include "platform/discdevice/Dravix.h"

#include <atomic>
#include <cstring>
#include <string>

struct DravixObject {
    virtual ~DravixObject() = default;
    // Asks a running call on this object to stop; safe from any thread.
    virtual void Abort() { aborted = true; }
    std::atomic<bool> aborted{false};
};

// The error outputs of one call: text, system error and failure block.
class DravixResult {
public:
    DravixResult(char* et, int etSize, uint32_t* se, CDB_FAILURE_INFORMATION* fail = nullptr)
        : m_et(et), m_etSize(etSize), m_se(se), m_fail(fail) {
        SetText("");
        if (m_fail) std::memset(m_fail, 0, sizeof *m_fail);
    }
    int Fail(int en, const std::string& text, uint32_t systemError = 0) {
        SetText(text);
        SetSystemError(systemError);
        return en;
    }
    // errno of a failed system call, with the call's description.
    int FailErrno(const std::string& what);
    void SetSystemError(uint32_t value) { if (m_se) *m_se = value; }
    void SetText(const std::string& text) {
        if (m_et && m_etSize > 0) {
            size_t n = text.size() < size_t(m_etSize - 1) ? text.size() : size_t(m_etSize - 1);
            std::memcpy(m_et, text.data(), n);
            m_et[n] = 0;
        }
    }

private:
    char* m_et;
    int m_etSize;
    uint32_t* m_se;
    CDB_FAILURE_INFORMATION* m_fail;
};

// Event sink of one handle: the callback and its user value.
struct DravixEvents {
    DRAVIX_EVENT_CALLBACK callback = nullptr;
    void* user = nullptr;
    void Raise(int event, void* a, void* b) const {
        if (callback) callback(event, user, a, b);
    }
    // Progress as done and total; done never above total.
    void Progress(int event, int64_t done, int64_t total) const {
        if (total <= 0) return;
        if (done > total) done = total;
        Raise(event, &total, &done);
    }
};
