/*
 * Checks events, thread names, HRESULT codes and the named mutex. Waits of 0 ms serve as probes of
 * the current state, and short-lived threads show what belongs to one thread only. Mutex names
 * carry the process id, so runs at the same time do not meet.
 */
#include "platform/win/NamedMutex.h"
#include "platform/win/RuntimeDir.h"
#include "platform/win/Sync.h"
#include "platform/win/Thread.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

TEST(Event, AutoResetReleasesOneWait)
{
    CEvent ev(false, false);
    EXPECT_EQ(ev.Wait(0), WAIT_TIMEOUT);
    ev.Set();
    EXPECT_EQ(ev.Wait(0), WAIT_OBJECT_0);
    // The wait before used up the signal.
    EXPECT_EQ(ev.Wait(0), WAIT_TIMEOUT);
}

TEST(Event, ManualResetStaysSetAndWakesWaiter)
{
    CEvent ev(true, false);
    std::thread setter([&] { Sleep(20); ev.Set(); });
    EXPECT_EQ(ev.Wait(5000), WAIT_OBJECT_0);
    setter.join();
    EXPECT_EQ(ev.Wait(0), WAIT_OBJECT_0);
    ev.Reset();
    EXPECT_EQ(ev.Wait(10), WAIT_TIMEOUT);
}

TEST(Thread, NameIsSetOnce)
{
    // Runs on a thread of its own, because a name once set would stay with the test's thread.
    std::thread t([] {
        EXPECT_TRUE(SetThreadName("Worker"));
        EXPECT_FALSE(SetThreadName("Other"));
        EXPECT_STREQ(GetThreadName(), "Worker");
    });
    t.join();
}

TEST(HResult, CodesAndTests)
{
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_TRUE(FAILED(E_FAIL));
    // The failure bit, facility 7 and code 5 make up 0x80070005, while code 0 stays S_OK.
    EXPECT_EQ(static_cast<DWORD>(HRESULT_FROM_WIN32(5)), 0x80070005u);
    EXPECT_EQ(HRESULT_FROM_WIN32(0), S_OK);
}

TEST(NamedMutex, OnlyTheOwningThreadReleasesAndMayTakeItAgain)
{
    std::string name = "sync test " + std::to_string(::getpid());
    CNamedMutex mutex;
    ASSERT_TRUE(mutex.Create(name));
    EXPECT_FALSE(mutex.Release()) << "not owned yet";
    ASSERT_EQ(mutex.Wait(0), WAIT_OBJECT_0);
    // Waits by the owner are counted, so two of them need two releases before another thread gets
    // the mutex.
    ASSERT_EQ(mutex.Wait(0), WAIT_OBJECT_0) << "the owner takes it again";

    DWORD otherWait = 0;
    BOOL otherRelease = TRUE;
    auto onOtherThread = [&] {
        std::thread other([&] {
            otherRelease = mutex.Release();
            otherWait = mutex.Wait(0);
        });
        other.join();
    };
    onOtherThread();
    EXPECT_FALSE(otherRelease);
    EXPECT_EQ(otherWait, static_cast<DWORD>(WAIT_TIMEOUT));

    EXPECT_TRUE(mutex.Release());
    onOtherThread();
    EXPECT_EQ(otherWait, static_cast<DWORD>(WAIT_TIMEOUT)) << "still held once";

    EXPECT_TRUE(mutex.Release());
    // Takes and releases on the same thread, as only the owner can release.
    std::thread taker([&] {
        otherWait = mutex.Wait(0);
        otherRelease = mutex.Release();
    });
    taker.join();
    EXPECT_EQ(otherWait, static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(otherRelease);
}

TEST(NamedMutex, OnlyARegularFileServesAsTheLock)
{
    std::string name = "fifo test " + std::to_string(::getpid());
    std::string path = RuntimeObjectPath(name, ".lock");
    ASSERT_FALSE(path.empty());
    // Opening a FIFO can block until its other end is opened, so a plain open here could hang.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    CNamedMutex mutex;
    EXPECT_FALSE(mutex.Create(name)) << "a FIFO under the name is refused, without hanging";
    EXPECT_EQ(mutex.Wait(0), static_cast<DWORD>(WAIT_FAILED));
    ::unlink(path.c_str());
}
