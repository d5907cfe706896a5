/*
 * Defines pthread_create, pthread_join and pthread_detach in the program itself, so that calls
 * bound to them leave a record in one process-wide registry before or after going on to the next
 * definition. A new thread enters through RunNoted, which ties its record to a thread-local guard
 * that marks the end. A StartedThreads object holds only a position in the registry and a starting
 * thread, and counts by walking the records from there.
 */
#include "support/StartedThreads.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

struct StartedThread {
    const StartedThread* parent = nullptr; // the thread that started it; none for one not started here (main)
    std::atomic<pthread_t> id{};
    std::atomic<bool> ended{false};
    std::atomic<bool> joined{false};
    std::atomic<bool> detached{false};
};

namespace {

// Every thread the process started since it began, in their order.
struct Registry {
    std::mutex lock;
    // Records are appended and never erased, so a position taken earlier stays valid, and so does
    // a plain pointer to a record after the lock is released.
    std::vector<std::shared_ptr<StartedThread>> threads;

    std::shared_ptr<StartedThread> Add()
    {
        std::lock_guard<std::mutex> hold(lock);
        return threads.emplace_back(std::make_shared<StartedThread>());
    }
    // Visits the threads from the first on that the thread `from` started,
    // or threads it started did, and so on.
    template <typename Visit>
    void Each(std::size_t first, const StartedThread* from, Visit visit)
    {
        std::lock_guard<std::mutex> hold(lock);
        // One forward pass is enough, because a thread's record is added before the thread can
        // start others. From main (null), a thread A with a null parent is visited and joins the
        // set, then B, started by A, is found through it.
        std::unordered_set<const StartedThread*> starters{from};
        for (std::size_t i = first; i < threads.size(); ++i)
            if (starters.count(threads[i]->parent)) {
                starters.insert(threads[i].get());
                visit(*threads[i]);
            }
    }
    // The thread of that id that has not been joined.
    StartedThread* Unjoined(pthread_t id)
    {
        std::lock_guard<std::mutex> hold(lock);
        // The system may give the id of a joined or ended detached thread to a new one, so records
        // already settled are passed over.
        for (const auto& thread : threads)
            if (pthread_equal(thread->id, id) && !thread->joined && !thread->detached)
                return thread.get();
        return nullptr;
    }
    std::size_t Size()
    {
        std::lock_guard<std::mutex> hold(lock);
        return threads.size();
    }
};

Registry& Threads()
{
    static Registry* registry = new Registry; // outlives every thread's end
    return *registry;
}

// Notes its thread's end when its thread-locals go; made first, it goes last.
struct EndGuard {
    std::shared_ptr<StartedThread> thread;
    ~EndGuard()
    {
        // Null in a thread that did not come through RunNoted, such as main.
        if (thread)
            thread->ended = true;
    }
};
thread_local EndGuard endGuard;

const StartedThread* CurrentThread()
{
    return endGuard.thread.get();
}

struct Start {
    void* (*routine)(void*);
    void* argument;
    std::shared_ptr<StartedThread> thread;
};

void* RunNoted(void* start)
{
    std::unique_ptr<Start> owned(static_cast<Start*>(start));
    owned->thread->id = pthread_self(); // before the routine can detach it
    // Touching the guard here, ahead of the routine, constructs it before the routine's own
    // thread-locals; they are destroyed in reverse order. It also makes this record the parent of
    // whatever the routine starts.
    endGuard.thread = owned->thread;
    void* (*routine)(void*) = owned->routine;
    void* argument = owned->argument;
    // The routine and argument are copied out first, as this frees them; the block is then not
    // held for as long as the thread runs.
    owned.reset();
    return routine(argument);
}

template <typename Function>
Function Next(const char* name)
{
    // RTLD_NEXT looks past this definition; a plain lookup by name could find the wrapper again
    // and recurse.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int pthread_create(pthread_t* id, const pthread_attr_t* attributes, void* (*routine)(void*), void* argument)
{
    static const auto create = Next<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>(
        "pthread_create");
    auto thread = Threads().Add();
    thread->parent = CurrentThread();
    int state = PTHREAD_CREATE_JOINABLE;
    if (attributes && pthread_attr_getdetachstate(attributes, &state) == 0)
        thread->detached = state == PTHREAD_CREATE_DETACHED;
    auto* start = new Start{routine, argument, thread};
    const int made = create(id, attributes, RunNoted, start);
    if (made != 0) {
        delete start;
        // No thread will run to mark the end, so it is marked here and Running does not count it.
        thread->ended = true;
        return made;
    }
    // RunNoted stores the same id, but perhaps later; storing it here too lets a join right after
    // the creation find the record.
    thread->id = *id;
    return 0;
}

extern "C" int pthread_join(pthread_t id, void** result)
{
    static const auto join = Next<int (*)(pthread_t, void**)>("pthread_join");
    // Looked up before the join, since afterwards the id may already belong to another thread.
    StartedThread* thread = Threads().Unjoined(id);
    const int joined = join(id, result);
    if (thread && joined == 0)
        thread->joined = true;
    return joined;
}

extern "C" int pthread_detach(pthread_t id)
{
    static const auto detach = Next<int (*)(pthread_t)>("pthread_detach");
    // Marked before the real detach, after which the id may be reused at once.
    if (StartedThread* thread = Threads().Unjoined(id))
        thread->detached = true;
    return detach(id);
}

// The registry's size is the index the next started thread will get, so earlier ones are left out.
StartedThreads::StartedThreads() : m_first(Threads().Size()), m_starter(CurrentThread()) {}

std::size_t StartedThreads::Started() const
{
    std::size_t started = 0;
    Threads().Each(m_first, m_starter, [&](const StartedThread&) { ++started; });
    return started;
}

std::size_t StartedThreads::Running() const
{
    std::size_t running = 0;
    Threads().Each(m_first, m_starter, [&](const StartedThread& thread) { running += !thread.ended; });
    return running;
}

testing::AssertionResult StartedThreads::AllJoined(std::size_t leftDetached) const
{
    std::size_t started = 0, running = 0, unjoined = 0, detached = 0;
    Threads().Each(m_first, m_starter, [&](const StartedThread& thread) {
        ++started;
        running += !thread.ended;
        unjoined += thread.ended && !thread.joined && !thread.detached;
        detached += thread.detached;
    });
    // With leftDetached 1, three threads of which two are joined and one is detached and ended
    // give 0 running, 0 unjoined and 1 detached: success.
    if (running == 0 && unjoined == 0 && detached == leftDetached)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "of " << started << " threads started, " << running << " still run, "
                                       << unjoined << " ended unjoined and " << detached << " were detached ("
                                       << leftDetached << " by design)";
}
