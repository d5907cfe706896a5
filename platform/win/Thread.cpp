/*
 * Gives kernel thread and process ids and keeps one diagnostic name per thread.
 */
#include "platform/win/Thread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace {
thread_local const char* t_threadName = nullptr;
}

DWORD GetCurrentThreadId()
{
    return static_cast<DWORD>(::syscall(SYS_gettid));
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(::getpid());
}

BOOL SetThreadName(const char* name)
{
    // The first name wins; later calls change nothing.
    if (!name || t_threadName)
        return FALSE;
    // Only the pointer is kept, so the text must outlive its use by GetThreadName, as a literal
    // does.
    t_threadName = name;
    // The kernel keeps 15 characters of a thread's name.
    std::string shortName(name, std::min<size_t>(15, std::char_traits<char>::length(name)));
    ::pthread_setname_np(::pthread_self(), shortName.c_str());
    return TRUE;
}

const char* GetThreadName()
{
    return t_threadName ? t_threadName : "";
}
