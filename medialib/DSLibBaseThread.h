// Base of the media library's worker threads: Start creates the thread
// suspended and resumes it at once; the worker initialises COM in the
// apartment model of the thread that first started it, then runs
// OnThreadInit, Run and OnThreadExit. Destruction joins the thread.
#pragma once

#include "medialib/DSLibComInit.h"
#include "platform/win/Sync.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// The callback a derived class hands to its users (its own signature is
// cast back by that class).
using DSLibThreadCallback = void (*)();

class CDSLibBaseThread {
public:
    CDSLibBaseThread();
    virtual ~CDSLibBaseThread();
    CDSLibBaseThread(const CDSLibBaseThread&) = delete;
    CDSLibBaseThread& operator=(const CDSLibBaseThread&) = delete;

    virtual int Run() = 0;
    // Its result is the thread's exit code; the base returns 1.
    virtual int OnThreadExit(int runResult);
    // A negative result ends the thread at once; the base returns 1.
    virtual int OnThreadInit();
    // E_FAIL when there is no thread.
    virtual HRESULT Resume();
    virtual HRESULT SetCallback(DSLibThreadCallback callback, void* context);
    // Returns 1 at once.
    virtual int Wait(DWORD milliseconds);

    // 1 when a thread was started; 0 when one runs already or it could not
    // be made; E_OUTOFMEMORY when the COM record could not be made.
    int Start();
    // Collects the handle of a thread that has ended.
    bool IsRunning();
    void Join();
    void SetName(const char* name);
    // 1 (nothing changes) while a thread runs, else 0.
    int SetApartment(int model);

    const char* GetName() const { return m_name; }
    int GetApartment() const { return m_model; }
    // The exit code of the last thread that ended.
    int GetExitCode() const { return m_exitCode.load(); }

protected:
    DSLibThreadCallback m_callback = nullptr;
    void* m_callbackContext = nullptr;

private:
    void ThreadProc();
    bool HoldsRunningThread() const { return m_thread.load() && m_running.load(); }

    std::atomic<bool> m_running{false};
    char m_name[81] = {};
    std::atomic<std::thread*> m_thread{nullptr};
    int m_model = -1;
    std::unique_ptr<CDSLibComInit> m_comInit;
    CCriticalSection m_lock;
    std::atomic<int> m_exitCode{0};

    // The gate a new thread waits at until it is resumed.
    std::mutex m_gateMutex;
    std::condition_variable m_gateOpened;
    bool m_resumed = false;
};
