// Safe arrays of 16-bit samples and connection points with dispatch sinks.
#include "platform/com/ConnectionPoint.h"
#include "platform/com/SafeArray.h"
#include "platform/com/StandaloneObject.h"

#include <gtest/gtest.h>

namespace {

constexpr IID IID_TestEvents = {0x1D2C3B4A, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

struct Sink : CStandaloneObject<IDispatch> {
    Sink() : CStandaloneObject<IDispatch>(IID_TestEvents) {}
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, void**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, WCHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, void*, UINT*) override
    {
        calls.push_back(id);
        // Each argument is read as a long without a look at its type, so events fired at this sink
        // must carry long variants only.
        for (UINT i = 0; i < params->cArgs; ++i)
            args.push_back(params->rgvarg[i].lVal);
        return S_OK;
    }
    std::vector<DISPID> calls;
    std::vector<LONG> args;
};

struct Container : CStandaloneObject<IConnectionPointContainer> {
    Container() : CStandaloneObject<IConnectionPointContainer>(IID_IConnectionPointContainer) {}
    HRESULT FindConnectionPoint(REFIID, IConnectionPoint**) override { return E_NOTIMPL; }
    // The point is a member of its container and lives exactly as long; the address it is given is
    // what GetConnectionPointContainer hands back.
    CConnectionPoint point{this, IID_TestEvents};
};

} // namespace

TEST(SafeArray, HoldsZeroedShortsAndGuardsItsLocks)
{
    // Four elements counted from index 0. An array of longs and one of two dimensions are both
    // refused with null.
    SAFEARRAYBOUND bound{4, 0};
    EXPECT_EQ(SafeArrayCreate(VT_I4, 1, &bound), nullptr);
    SAFEARRAYBOUND two[2] = {{4, 0}, {4, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_I2, 2, two), nullptr);

    SAFEARRAY* array = SafeArrayCreate(VT_I2, 1, &bound);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->cbElements, 2u);
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(array, &data), S_OK);
    auto* shorts = static_cast<short*>(data);
    EXPECT_EQ(shorts[0] | shorts[3], 0);
    // A mark in the last element: if the next array of this size took over the data without
    // zeroing it, the later check would find -32768 instead of 0.
    shorts[3] = -32768;
    EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED) << "no array goes while it is in use";
    EXPECT_EQ(SafeArrayUnaccessData(array), S_OK);
    // The unaccess call gave back the only lock, so there is none left to undo.
    EXPECT_EQ(SafeArrayUnlock(array), E_UNEXPECTED);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
    EXPECT_EQ(SafeArrayDestroy(nullptr), E_INVALIDARG);

    // The next array of the size takes the destroyed one's data, zeroed again.
    SAFEARRAY* again = SafeArrayCreate(VT_I2, 1, &bound);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(static_cast<short*>(again->pvData)[3], 0);
    EXPECT_EQ(SafeArrayDestroy(again), S_OK);

    // An array without elements is still an array, not null, so a caller can tell an empty block
    // from a failure.
    SAFEARRAYBOUND empty{0, 0};
    SAFEARRAY* none = SafeArrayCreate(VT_I2, 1, &empty);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(SafeArrayDestroy(none), S_OK);
}

TEST(ConnectionPoint, AdvisedSinksHearEventsInOrderUntilUnadvised)
{
    auto* container = new Container;
    auto* sink = new Sink;
    DWORD cookie = 0;
    EXPECT_EQ(container->point.Advise(sink, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    // Fire takes the arguments in reading order and passes them reversed, as IDispatch wants: 20
    // arrives as rgvarg[0] and 10 as rgvarg[1].
    container->point.Fire(1, {MakeLongVariant(10), MakeLongVariant(20)});
    EXPECT_EQ(sink->calls, std::vector<DISPID>{1});
    EXPECT_EQ(sink->args, (std::vector<LONG>{20, 10})) << "Invoke gets its arguments last first";

    // An unknown cookie is refused and must leave the real connection in place, as the next call
    // shows.
    EXPECT_EQ(container->point.Unadvise(cookie + 1), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(container->point.Unadvise(cookie), S_OK);
    container->point.Fire(2, {});
    EXPECT_EQ(sink->calls.size(), 1u);

    // A sink without the event interface cannot connect.
    auto* other = new Container;
    // The cookie still holds the first connection's value here, so the 0 checked next comes from
    // the failed Advise.
    EXPECT_EQ(container->point.Advise(other, &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    other->Release();

    IConnectionPointContainer* back = nullptr;
    EXPECT_EQ(container->point.GetConnectionPointContainer(&back), S_OK);
    EXPECT_EQ(back, container);
    // This gives back the reference that GetConnectionPointContainer added; the container's last
    // Release matches its creation.
    back->Release();
    sink->Release();
    container->Release();
}
