/*
 * Runs a derived class's work on one std::thread at a time. Start creates the worker behind a
 * closed gate, stores its pointer and then opens the gate through Resume, so Run cannot begin
 * before m_thread is set. The worker clears m_running as its last step; IsRunning then joins and
 * deletes the ended thread, which lets Start be used again.
 */
#include "medialib/DSLibBaseThread.h"

#include <cstring>
#include <new>
#include <system_error>

CDSLibBaseThread::CDSLibBaseThread() = default;

CDSLibBaseThread::~CDSLibBaseThread()
{
    Join();
}

int CDSLibBaseThread::OnThreadExit(int)
{
    return 1;
}

int CDSLibBaseThread::OnThreadInit()
{
    return 1;
}

HRESULT CDSLibBaseThread::Resume()
{
    if (!m_thread.load())
        return E_FAIL;
    {
        std::lock_guard<std::mutex> lock(m_gateMutex);
        m_resumed = true;
    }
    m_gateOpened.notify_all();
    return S_OK;
}

HRESULT CDSLibBaseThread::SetCallback(DSLibThreadCallback callback, void* context)
{
    if (!callback)
        return E_POINTER;
    m_callback = callback;
    m_callbackContext = context;
    return S_OK;
}

int CDSLibBaseThread::Wait(DWORD)
{
    return 1;
}

int CDSLibBaseThread::Start()
{
    CAutoLock lock(m_lock);
    if (IsRunning())
        return 0;
    if (m_model == -1) {
        m_comInit.reset();
        m_comInit.reset(new (std::nothrow) CDSLibComInit(2));
        if (!m_comInit)
            return E_OUTOFMEMORY;
        m_model = m_comInit->GetModel();
    }
    {
        std::lock_guard<std::mutex> gate(m_gateMutex);
        // m_resumed is still true from an earlier run, so the gate has to be closed before the
        // next thread is made.
        m_resumed = false;
    }
    // Set before the thread exists: the worker clears it at its end, and a later store here could
    // overwrite that.
    m_running = true;
    std::thread* thread = nullptr;
    try {
        thread = new std::thread([this] { ThreadProc(); });
    } catch (const std::exception&) {
        m_running = false;
        return 0;
    }
    m_thread = thread;
    if (FAILED(Resume())) {
        m_running = false;
        Join();
        return 0;
    }
    return 1;
}

void CDSLibBaseThread::ThreadProc()
{
    {
        std::unique_lock<std::mutex> gate(m_gateMutex);
        m_gateOpened.wait(gate, [this] { return m_resumed; });
    }
    CDSLibComInit com(m_model);
    int code = OnThreadInit();
    // A negative init result skips both Run and OnThreadExit and becomes the exit code itself.
    if (code >= 0)
        code = OnThreadExit(Run());
    m_exitCode = code;
    m_running = false;
}

bool CDSLibBaseThread::IsRunning()
{
    if (!m_thread.load())
        return false;
    if (m_running.load())
        return true;
    Join();
    return false;
}

void CDSLibBaseThread::Join()
{
    // The exchange hands the pointer to one caller only, so two Joins cannot both delete the
    // thread.
    std::thread* thread = m_thread.exchange(nullptr);
    if (!thread)
        return;
    if (thread->joinable())
        thread->join();
    delete thread;
}

void CDSLibBaseThread::SetName(const char* name)
{
    if (HoldsRunningThread() || !name)
        return;
    std::size_t n = std::min(std::strlen(name), sizeof(m_name) - 1);
    std::memcpy(m_name, name, n);
    m_name[n] = '\0';
}

int CDSLibBaseThread::SetApartment(int model)
{
    if (HoldsRunningThread())
        return 1;
    m_model = model;
    return 0;
}
