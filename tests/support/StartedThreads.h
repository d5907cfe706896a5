// The threads a thread starts from a moment on (and the threads they start
// in turn: not those of threads that ran before), each seen from its own
// start to its own end: the test program's pthread_create puts every new
// thread's start routine inside a frame whose thread-local guard notes the
// thread's end as its last act, after every other thread-local has gone,
// before the kernel lets a join return. The program's pthread_join notes
// each join and its pthread_detach each detach (as its pthread_create notes
// a thread started detached). So a worker joined at its stop has ended and
// is joined when the stop returns, with no wait; one detached is noted so
// however soon it ends, and one left to end by itself is not joined.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

struct StartedThread;

class StartedThreads {
public:
    // Notes the threads this thread starts from now on.
    StartedThreads();

    // The threads started since and the ones of them that have not ended.
    std::size_t Started() const;
    std::size_t Running() const;
    // Whether every thread started since has been joined, but the number
    // the code leaves detached by design (which must have ended too): true
    // at once after a stop that joins its worker.
    testing::AssertionResult AllJoined(std::size_t leftDetached = 0) const;

private:
    std::size_t m_first;
    const StartedThread* m_starter;
};
