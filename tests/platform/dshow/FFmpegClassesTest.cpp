// The stock classes on FFmpeg come from their module at the first object:
// a process that makes only the runtime's own classes never maps FFmpeg;
// every class id registered for the module makes its object; a missing
// module or entry is a clear error.
#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/LazyModule.h"
#include "platform/dshow/DShowGuids.h"
#include "platform/dshow/FFmpegClasses.h"
#include "platform/dshow/StockClasses.h"
#include "platform/win/WinErrors.h"
#include "support/MappedLibraries.h"

#include <gtest/gtest.h>

namespace {

// Each test gets an initialised apartment with the stock classes registered, but with no object
// made yet.
class FFmpegClassesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        dshow::RegisterStockClasses();
    }
    void TearDown() override { CoUninitialize(); }
};

// Returns the object, or an empty pointer, and puts the code in hr. Callers that use the result as
// a temporary release the object at the end of that statement.
ComPtr<IUnknown> Create(REFCLSID clsid, HRESULT* hr)
{
    ComPtr<IUnknown> object;
    *hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.PutVoid());
    return object;
}

TEST_F(FFmpegClassesTest, TheModuleLoadsAtTheFirstObjectAndMakesEveryClassItIsRegisteredFor)
{
    // Everything below depends on FFmpeg being unmapped at the start, so a copy brought in earlier
    // in the same process also ends the test here.
    ASSERT_FALSE(IsMapped("libavformat")) << "the test program itself links FFmpeg";
    HRESULT hr = E_FAIL;
    // These four classes are made without the module, which the checks after the loop confirm. The
    // && matters: hr is read only after Create has set it.
    for (REFCLSID own : {CLSID_FilterGraph, CLSID_WaveParser, CLSID_AsyncReader, CLSID_MemoryAllocator})
        EXPECT_TRUE(Create(own, &hr) && hr == S_OK);
    EXPECT_FALSE(IsMapped(dshow::kFFmpegClassesModule));
    EXPECT_FALSE(IsMapped("libavformat"));
    EXPECT_FALSE(IsMapped("libavcodec"));

    // The ids come from the same list that the module is registered for, so a new entry in it is
    // covered without a change here.
    for (REFCLSID clsid : dshow::FFmpegClassIds()) {
        EXPECT_TRUE(com::IsClassRegistered(clsid));
        EXPECT_TRUE(Create(clsid, &hr)) << std::hex << hr;
        EXPECT_EQ(S_OK, hr);
    }
    // The objects made in the loop are already released, so the mapping outlasts them.
    EXPECT_TRUE(IsMapped(dshow::kFFmpegClassesModule));
    EXPECT_TRUE(IsMapped("libavformat"));
}

TEST_F(FFmpegClassesTest, AMissingModuleOrEntryIsNamedInTheError)
{
    com::LazyModule missing("NoSuchModule.so");
    EXPECT_EQ(nullptr, missing.Entry("CreateFFmpegObject"));
    EXPECT_NE(std::string::npos, missing.Error().find("NoSuchModule.so")) << missing.Error();

    com::LazyModule present(dshow::kFFmpegClassesModule);
    EXPECT_NE(nullptr, present.Entry("CreateFFmpegObject"));
    // A successful lookup leaves the error text empty; the failed one that follows must fill it,
    // so the order of these checks matters.
    EXPECT_TRUE(present.Error().empty());
    EXPECT_EQ(nullptr, present.Entry("NoSuchEntry"));
    EXPECT_NE(std::string::npos, present.Error().find("NoSuchEntry")) << present.Error();
}

TEST_F(FFmpegClassesTest, TheModuleRefusesAClassIdThatIsNotItsOwn)
{
    com::LazyModule module(dshow::kFFmpegClassesModule);
    auto create = module.EntryAs<dshow::CreateFFmpegObjectFunction>("CreateFFmpegObject");
    ASSERT_NE(nullptr, create);
    // A non-null start value that is never followed; only the returned code is checked.
    void* object = reinterpret_cast<void*>(1);
    // The filter graph is one of the runtime's own classes, so the module has to turn its id down.
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, create(CLSID_FilterGraph, nullptr, IID_IUnknown, &object));
}

} // namespace
