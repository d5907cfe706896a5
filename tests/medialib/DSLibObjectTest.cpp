/*
 * Tests the base classes for COM objects, threads and COM initialisation. The object tests pin
 * down reference counts that never destroy and the choice of owner and name. The thread tests
 * drive a small worker through start, end, restart and refused changes, using an event to hold it
 * inside Run when needed. Tests that depend on a thread's COM model run on a thread of their own,
 * so the test runner's apartment is left alone.
 */
#include "medialib/DSLibBaseObject.h"
#include "medialib/DSLibBaseThread.h"
#include "medialib/DSLibComInit.h"
#include "platform/com/Apartment.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

TEST(DSLibBaseObject, ReleaseNeverEndsTheObject)
{
    CDSLibBaseObject object(nullptr, nullptr); // embedded, as owners hold them
    EXPECT_STREQ("????", object.GetName());
    IUnknown* self = object.GetOwner();
    EXPECT_EQ(1u, self->AddRef());
    // Release counts up just as AddRef does: one AddRef and 101 calls of Release end at 102. An
    // object embedded in its owner must never delete itself.
    EXPECT_EQ(2u, self->Release());
    for (int i = 0; i < 100; ++i)
        self->Release();
    EXPECT_EQ(102u, object.GetRefCount());

    // Starts as a non-null value, so the check below proves that a refused query clears it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_POINTER, object.NonDelegatingQueryInterface(IID_IUnknown, nullptr));
    EXPECT_EQ(E_NOINTERFACE, object.NonDelegatingQueryInterface(IID_IClassFactory, &out));
    EXPECT_EQ(nullptr, out);
    ASSERT_EQ(S_OK, self->QueryInterface(IID_IUnknown, &out));
    EXPECT_EQ(static_cast<void*>(self), out); // standing alone, its owner is its identity
}

TEST(DSLibBaseObject, KeepsItsOuterAndAShortName)
{
    CDSLibBaseObject outer(nullptr, "outer");
    std::string longName(300, 'n');
    CDSLibBaseObject inner(outer.GetOwner(), longName.c_str());
    EXPECT_EQ(outer.GetOwner(), inner.GetOwner());
    // Names are cut to 127 characters.
    EXPECT_EQ(std::string(127, 'n'), inner.GetName());
}

namespace {

// A worker whose results differ at each stage, so a test can tell from the exit code which of them
// ran.
class Worker : public CDSLibBaseThread {
public:
    int initResult = 1;
    int runs = 0;
    int model = -2;
    // Set from the start and never reset by a wait, so Run passes straight through, also on a
    // second start, unless a test resets it.
    CEvent release{true, true};

    int OnThreadInit() override { return initResult; }
    int Run() override
    {
        ++runs;
        model = com::ThreadModel();
        release.Wait();
        return 7;
    }
    // Turns the 7 from Run into an exit code of 70, which shows that the result passed through
    // here.
    int OnThreadExit(int result) override { return result * 10; }
    // The thread uses this class's members and overrides, so it has to end before they are
    // destroyed. Joining in the base destructor would come too late.
    ~Worker() override { Join(); }
};

// Only watches for the end and does not join, so that the next Start meets a thread that has ended
// but is not yet collected.
void WaitUntilEnded(CDSLibBaseThread& thread)
{
    while (thread.IsRunning())
        std::this_thread::yield();
}

} // namespace

TEST(DSLibBaseThread, RunsAndStartsAgainOnceEnded)
{
    Worker worker;
    EXPECT_EQ(E_FAIL, worker.Resume());
    EXPECT_EQ(1, worker.Start());
    WaitUntilEnded(worker);
    EXPECT_EQ(70, worker.GetExitCode());
    EXPECT_EQ(1, worker.Start()); // the ended thread is collected first
    WaitUntilEnded(worker);
    EXPECT_EQ(2, worker.runs);
    EXPECT_EQ(2, worker.model); // apartment-threaded: this thread had no COM
    EXPECT_EQ(1, worker.Wait(INFINITE));
    EXPECT_EQ(E_POINTER, worker.SetCallback(nullptr, nullptr));
}

TEST(DSLibBaseThread, NegativeInitEndsTheThreadAtOnce)
{
    Worker worker;
    worker.initResult = -5;
    ASSERT_EQ(1, worker.Start());
    WaitUntilEnded(worker);
    // The negative result is the exit code as it stands. Had it passed through OnThreadExit it
    // would be -50.
    EXPECT_EQ(-5, worker.GetExitCode());
    EXPECT_EQ(0, worker.runs);
}

TEST(DSLibBaseThread, NothingChangesWhileRunning)
{
    Worker worker;
    worker.SetName("before");
    worker.release.Reset();
    ASSERT_EQ(1, worker.Start());
    EXPECT_EQ(0, worker.Start());
    worker.SetName("HRadio");
    EXPECT_STREQ("before", worker.GetName());
    // Here 1 means refused and 0 means done, the reverse of Start, which answers 1 when it has
    // started the thread.
    EXPECT_EQ(1, worker.SetApartment(0));
    EXPECT_EQ(2, worker.GetApartment());
    // Has to come before Join, since Run is still waiting for this event and would never return.
    worker.release.Set();
    worker.Join();
    EXPECT_EQ(0, worker.SetApartment(0));
    worker.SetName("HRadio");
    EXPECT_STREQ("HRadio", worker.GetName());
}

TEST(DSLibBaseThread, ApartmentFollowsAMultithreadedStarter)
{
    std::thread([] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        Worker worker;
        ASSERT_EQ(1, worker.Start());
        WaitUntilEnded(worker);
        // COINIT_MULTITHREADED has the value 0 and COINIT_APARTMENTTHREADED the value 2; the
        // models compared here use the same numbers.
        EXPECT_EQ(0, worker.GetApartment());
        EXPECT_EQ(0, worker.model);
        CoUninitialize();
    }).join();
}

TEST(DSLibComInit, FallsBackToTheThreadsModel)
{
    std::thread([] {
        {
            CDSLibComInit first(2);
            EXPECT_TRUE(first.IsInitialized());
            EXPECT_EQ(2, first.GetModel());
        }
        EXPECT_FALSE(com::IsThreadInitialized()); // balanced
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        {
            // The thread is already multithreaded and COM does not let a thread change its model,
            // so the request for 2 ends up with 0.
            CDSLibComInit other(2);
            EXPECT_TRUE(other.IsInitialized());
            EXPECT_EQ(0, other.GetModel());
        }
        CoUninitialize();
        // Holds only if the inner object gave back exactly the one initialisation it took.
        EXPECT_FALSE(com::IsThreadInitialized());
    }).join();
}
