/*
 * Exercises the COM runtime with a small counter class that can stand alone or be aggregated:
 * apartments per thread, class registration and creation, reference counting, delegation to an
 * outer object, module loading and GUID text. Creation needs an initialised thread and a
 * registered class, so the ComTest fixture provides both before each of its tests. A shared count
 * of living counters shows when the last reference has gone.
 */
#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/GuidText.h"
#include "platform/com/Module.h"
#include "platform/com/UnknownObject.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr IID IID_ICounter = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x01}};
constexpr CLSID CLSID_Counter = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x02}};

struct ICounter : IUnknown {
    virtual int Next() = 0;
};

// The tests compare this with exact values, so a counter leaked by one test would fail a later
// one.
int g_alive = 0;

class CCounter : public CUnknown, public ICounter {
public:
    explicit CCounter(IUnknown* outer) : CUnknown(outer) { ++g_alive; }
    ~CCounter() override { --g_alive; }
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        // A null out skips this branch and goes to the base class; the test of ordinary counting
        // expects E_POINTER for it.
        if (out && iid == IID_ICounter)
            return GetInterface(static_cast<ICounter*>(this), out);
        return CUnknown::NonDelegatingQueryInterface(iid, out);
    }
    int Next() override { return ++m_value; }
    static HRESULT Create(IUnknown* outer, REFIID iid, void** out)
    {
        return CreateInstanceOf(new CCounter(outer), iid, out);
    }

private:
    int m_value = 0;
};

// An outer object that aggregates a counter and hands out its interface.
class COuter : public CUnknown {
public:
    COuter() : CUnknown(nullptr)
    {
        // With an outer object given, the creation has to ask for IID_IUnknown: that pointer alone
        // reaches the inner object's own reference count, while its other interfaces count on the
        // outer.
        CoCreateInstance(CLSID_Counter, GetOwner(), CLSCTX_INPROC_SERVER, IID_IUnknown, m_inner.PutVoid());
    }
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        // The inner object adds the reference for this interface to the outer, so a caller holding
        // an ICounter keeps the whole aggregate alive.
        if (out && iid == IID_ICounter && m_inner)
            return m_inner->QueryInterface(iid, out);
        return CUnknown::NonDelegatingQueryInterface(iid, out);
    }
    bool HasInner() const { return bool(m_inner); }
    // Release returns the count that is left, so a matching AddRef before it reads the count
    // unchanged: 2 goes to 3 and back to 2. The count must be at least 1 beforehand, or the
    // release would end the object.
    ULONG Refs() { NonDelegatingAddRef(); return NonDelegatingRelease(); }

private:
    ComPtr<IUnknown> m_inner; // the inner object's non-delegating unknown
};

class ComTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        // Registering the class again gives S_FALSE, not an error, so doing this before each test
        // does not disturb the earlier registration.
        com::RegisterClass(CLSID_Counter, &CCounter::Create);
    }
    void TearDown() override { CoUninitialize(); }
};

} // namespace

TEST(Apartment, AnswersAsCoInitializeExDoes)
{
    // A new thread starts with no apartment, whatever was done on the main thread.
    std::thread([] {
        EXPECT_FALSE(com::IsThreadInitialized());
        EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        // S_FALSE is a success and is counted, so the thread owes two CoUninitialize calls: the
        // first leaves one, the second none, and only then can the other model be chosen.
        EXPECT_EQ(S_FALSE, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        EXPECT_EQ(RPC_E_CHANGED_MODE, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        // ThreadModel gives the COINIT value: 0 is COINIT_MULTITHREADED, 2 is
        // COINIT_APARTMENTTHREADED.
        EXPECT_EQ(0, com::ThreadModel());
        CoUninitialize();
        EXPECT_TRUE(com::IsThreadInitialized()); // the refused call was not counted
        CoUninitialize();
        EXPECT_FALSE(com::IsThreadInitialized());
        EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        EXPECT_EQ(2, com::ThreadModel());
        CoUninitialize();
    }).join();
}

TEST(Apartment, EachThreadHasItsOwn)
{
    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    std::thread([] {
        EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        CoUninitialize();
    }).join();
    // The other thread's CoUninitialize ended its own apartment and left this one as it was.
    EXPECT_EQ(2, com::ThreadModel());
    CoUninitialize();
}

TEST(ClassRegistry, CreationNeedsAnInitialisedThreadAndARegisteredClass)
{
    com::RegisterClass(CLSID_Counter, &CCounter::Create);
    // Starting from a non-null value shows that the failing call itself clears out.
    void* out = reinterpret_cast<void*>(1);
    std::thread([&] { EXPECT_EQ(CO_E_NOTINITIALIZED, CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_INPROC_SERVER, IID_ICounter, &out)); }).join();
    EXPECT_EQ(nullptr, out);
    CoInitialize(nullptr);
    constexpr CLSID unknown = {0xdeadbeef, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(S_FALSE, com::RegisterClass(CLSID_Counter, &CCounter::Create));
    EXPECT_EQ(E_INVALIDARG, com::RegisterClass(GUID_NULL, &CCounter::Create));
    CoUninitialize();
}

TEST_F(ComTest, OrdinaryCountingEndsTheObjectAtZero)
{
    ComPtr<ICounter> counter;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_INPROC_SERVER, IID_ICounter, counter.PutVoid()));
    EXPECT_EQ(1, g_alive);
    ComPtr<IUnknown> unknown;
    // A second reference to the same object through another interface: releasing counter leaves
    // the object alive, releasing this one ends it.
    ASSERT_EQ(S_OK, counter->QueryInterface(IID_IUnknown, unknown.PutVoid()));
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, counter->QueryInterface(IID_IClassFactory, &none));
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(E_POINTER, counter->QueryInterface(IID_ICounter, nullptr));
    counter.Reset();
    EXPECT_EQ(1, g_alive);
    unknown.Reset();
    EXPECT_EQ(0, g_alive);
}

TEST_F(ComTest, AggregatedObjectDelegatesToItsOuter)
{
    auto* outer = new COuter();
    // A new COuter starts at a count of 0. This reference and the one held by counter make up the
    // 2 that Refs() gives further down.
    outer->NonDelegatingAddRef();
    ASSERT_TRUE(outer->HasInner());
    void* out = nullptr;
    EXPECT_EQ(CLASS_E_NOAGGREGATION,
              CoCreateInstance(CLSID_Counter, outer->GetOwner(), CLSCTX_INPROC_SERVER, IID_ICounter, &out));

    ComPtr<ICounter> counter;
    ASSERT_EQ(S_OK, outer->GetOwner()->QueryInterface(IID_ICounter, counter.PutVoid()));
    EXPECT_EQ(1, counter->Next());
    EXPECT_EQ(2u, outer->Refs()); // the inner interface's reference is the outer's
    ComPtr<IUnknown> identity;
    // COM identity: each interface of an object must give the same pointer for IID_IUnknown, so
    // the inner object's interface has to answer with the outer's.
    counter->QueryInterface(IID_IUnknown, identity.PutVoid());
    EXPECT_EQ(outer->GetOwner(), identity.Get());
    identity.Reset();
    counter.Reset();
    EXPECT_EQ(1, g_alive);
    outer->NonDelegatingRelease(); // the outer goes, and its inner object with it
    EXPECT_EQ(0, g_alive);
}

TEST(Module, MissingFilesAndNamesGiveNull)
{
    EXPECT_EQ(nullptr, LoadLibraryA("/nonexistent/folder/Missing.ax"));
    EXPECT_EQ(nullptr, LoadLibraryA(""));
    EXPECT_EQ(nullptr, GetProcAddress(nullptr, kDllGetClassObject));
    EXPECT_FALSE(FreeLibrary(nullptr));
    std::string folder = com::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ('/', folder.back());
}

TEST(GuidText, RoundTripAndRejects)
{
    constexpr GUID g = {0x42225D2E, 0xDEAF, 0x4421, {0x9D, 0x88, 0x89, 0x0B, 0xB5, 0x13, 0x14, 0xCA}};
    EXPECT_EQ("{42225D2E-DEAF-4421-9D88-890BB51314CA}", GuidToText(g));
    GUID back{};
    // Lower-case digits are read as well, though GuidToText writes upper case.
    ASSERT_TRUE(GuidFromText("{42225d2e-deaf-4421-9d88-890bb51314ca}", &back));
    EXPECT_EQ(g, back);
    // In order: empty, one digit short, the right 38 characters but without braces, a character
    // that is no hex digit, and a plus sign where a dash belongs.
    for (const char* bad : {"", "{42225D2E-DEAF-4421-9D88-890BB51314C}", "42225D2E-DEAF-4421-9D88-890BB51314CA00",
                            "{42225D2E-DEAF-4421-9D88-890BB51314CG}", "{42225D2E+DEAF-4421-9D88-890BB51314CA}"})
        EXPECT_FALSE(GuidFromText(bad, &back)) << bad;
}
