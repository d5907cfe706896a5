/*
 * Tests the manager that creates filters by class ID, either from a table of module files or from
 * the class registry. The table and the loaded modules are shared by all managers in the process:
 * the first one fills the table, and the last one to go unloads modules and empties it. The
 * fixture copies a test module into a fresh folder under the names that some rows expect, then
 * asks the dynamic loader whether each copy is loaded. The tests depend on no manager being left
 * over from an earlier one, as the table must start empty.
 */
#include "medialib/DSLibFiltersManager.h"

#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Module.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/PinList.h"
#include "platform/filters/VxTestRenderer.h"
#include "support/SyntheticFilters.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <thread>

namespace {

// Rows of the table the tests load from copies of the test module.
constexpr CLSID kAudioWriter = {0xE6228C35, 0x5373, 0x4824, {0xBC, 0x22, 0x0D, 0x96, 0x96, 0xE5, 0x3D, 0xFE}};
// Differs from the decoder below only in the last byte. The rows of both name the same module
// file.
constexpr CLSID kQorv4Encoder = {0x4444BBA8, 0x4D61, 0x492B, {0xB6, 0x50, 0xEE, 0x19, 0xB5, 0xE6, 0x98, 0x11}};
constexpr CLSID kQorv4Decoder = {0x4444BBA8, 0x4D61, 0x492B, {0xB6, 0x50, 0xEE, 0x19, 0xB5, 0xE6, 0x98, 0x21}};
// Its row names VxMpegDc.ax, which the fixture fills with a module that lacks the needed entry
// points.
constexpr CLSID kMpegVideo = {0x1D137034, 0xE075, 0x428F, {0x8A, 0x43, 0xC0, 0xC7, 0x3B, 0x7F, 0x66, 0x74}};
// Has a row in the table, but the fixture supplies no module file for it.
constexpr CLSID kHttpRadio = {0xD5812EF0, 0xF6AD, 0x4BD5, {0xA0, 0x8B, 0x94, 0x63, 0xF5, 0x8A, 0x94, 0x5F}};
constexpr CLSID kNotInTable = {0x0BADF00D, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 1}};

// The build tree: test binaries lie in its "tests" folder.
std::string BuildDir()
{
    const char* dir = std::getenv("MELODARA_BUILD_DIR");
    // The dots are appended without a separator, so the program folder has to end in one.
    return dir ? dir : com::ProgramFolder() + "..";
}

// Sets up COM and a private program folder for each test, with helpers that look at the modules
// from outside the manager.
class FiltersManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        std::string modules = BuildDir() + "/tests/modules/";
        // Real copies are needed here: the loader recognises a file by its identity, so links to
        // one file would count as one module and share its state.
        for (const char* name : {"VxAudioWriter.ax", "qorv4_dshow.dll"})
            std::filesystem::copy_file(modules + "TestModule.so", folder.file(name));
        std::filesystem::copy_file(modules + "NoExports.so", folder.file("VxMpegDc.ax"));
        // The folder is a static setting for all managers, so it is set before a test makes its
        // first one.
        CDSLibFiltersManager::SetProgramFolder(folder.path());
    }
    void TearDown() override { CoUninitialize(); }

    // True while the copy of a module is loaded in the process.
    bool IsLoaded(const char* name)
    {
        // RTLD_NOLOAD gives a handle only if the module is already loaded. That handle is a
        // reference too, and without the dlclose the check itself would keep the module in the
        // process.
        void* handle = ::dlopen(folder.file(name).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            ::dlclose(handle);
        return handle != nullptr;
    }

    // Creates a filter and releases it again on return, so it cannot keep its module loaded. Use
    // it only where the filter reports the class it was asked for; the registry test below calls
    // CreateFilter directly, because there the two differ.
    HRESULT Create(CDSLibFiltersManager& manager, REFCLSID clsid)
    {
        ComPtr<IBaseFilter> filter;
        HRESULT hr = manager.CreateFilter(clsid, filter.Put());
        if (SUCCEEDED(hr)) {
            CLSID made{};
            filter->GetClassID(&made);
            EXPECT_EQ(clsid, made);
        }
        return hr;
    }

    // Sets a switch inside the module itself. The module must be loaded at the time, so a test has
    // to call this while something still holds it.
    void RefuseUnload(const char* name, int refuse)
    {
        void* handle = ::dlopen(folder.file(name).c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(nullptr, handle);
        reinterpret_cast<void (*)(int)>(::dlsym(handle, "TestModuleRefuseUnload"))(refuse);
        ::dlclose(handle);
    }

    TempDir folder;
};

} // namespace

TEST_F(FiltersManagerTest, FirstManagerFillsTheTable)
{
    // The table is static and exists only while there are managers, so it is empty before the
    // first.
    EXPECT_EQ(0, CDSLibFiltersManager::GetTableSize());
    CDSLibFiltersManager manager;
    EXPECT_EQ(41, CDSLibFiltersManager::GetTableSize());
    int index = -1;
    ASSERT_EQ(S_OK, CDSLibFiltersManager::FindFilter(CLSID_VxTestRenderer, &index));
    EXPECT_EQ(27, index);
    EXPECT_EQ(WideString(u"VX Test Renderer"), manager.GetFilterName(CLSID_VxTestRenderer));
    EXPECT_EQ(WideString(u"Http Ogg and Mp3 radio source"), manager.GetFilterName(kHttpRadio));
    EXPECT_EQ(std::nullopt, manager.GetFilterName(kNotInTable));
    EXPECT_EQ(E_FAIL, CDSLibFiltersManager::FindFilter(kNotInTable, &index));
    // A class that already has a row keeps it, and S_FALSE says so. The refused calls below add
    // nothing either, hence 41 again at the end.
    EXPECT_EQ(S_FALSE, CDSLibFiltersManager::RegisterFilter(kHttpRadio, "Other.ax", u"Other"));
    EXPECT_EQ(E_INVALIDARG, CDSLibFiltersManager::RegisterFilter(GUID_NULL, "Other.ax", u"Other"));
    EXPECT_EQ(E_INVALIDARG, CDSLibFiltersManager::RegisterFilter(kNotInTable, nullptr, u"Other"));
    EXPECT_EQ(41, CDSLibFiltersManager::GetTableSize());
}

TEST_F(FiltersManagerTest, CreationErrors)
{
    CDSLibFiltersManager manager;
    // Starts as a non-null value to show that a failed creation clears the pointer.
    IBaseFilter* filter = reinterpret_cast<IBaseFilter*>(1);
    EXPECT_EQ(E_POINTER, manager.CreateFilter(kAudioWriter, nullptr));
    EXPECT_EQ(E_INVALIDARG, manager.CreateFilter(GUID_NULL, &filter));
    EXPECT_EQ(nullptr, filter);
    filter = reinterpret_cast<IBaseFilter*>(1);
    EXPECT_EQ(REGDB_E_CLASSNOTREG, manager.CreateFilter(kNotInTable, &filter));
    EXPECT_EQ(nullptr, filter);
    EXPECT_EQ(E_INVALIDARG, Create(manager, kMpegVideo)); // a module without the entries
    // The module had to be loaded to look for its entry points, and must be let go when they are
    // missing.
    EXPECT_FALSE(IsLoaded("VxMpegDc.ax"));
    // A missing module falls back to the class registry.
    EXPECT_EQ(REGDB_E_CLASSNOTREG, Create(manager, kHttpRadio));
    // Registration takes the short file name without complaint; it is refused only when a filter
    // is to be made from it.
    ASSERT_EQ(S_OK, CDSLibFiltersManager::RegisterFilter(kNotInTable, "x", u"Short"));
    EXPECT_EQ(E_INVALIDARG, Create(manager, kNotInTable)); // a file name of fewer than 3 characters
}

TEST_F(FiltersManagerTest, MissingModuleFallsBackToTheClassRegistry)
{
    synthetic::RegisterClasses();
    // Registers the counting sink under the radio's class ID. The class that the filter then
    // reports shows that it came from the registry.
    com::RegisterClass(kHttpRadio, [](IUnknown* outer, REFIID iid, void** out) {
        return synthetic::CCountingSink::Create(outer, iid, out);
    });
    CDSLibFiltersManager manager;
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(S_OK, manager.CreateFilter(kHttpRadio, filter.Put()));
    CLSID made{};
    filter->GetClassID(&made);
    EXPECT_EQ(synthetic::CLSID_CountingSink, made);
    // A class with no row in the table goes to the registry as well.
    ASSERT_EQ(S_OK, manager.CreateFilter(synthetic::CLSID_PassThrough, filter.Put()));
}

TEST_F(FiltersManagerTest, ModuleIsLoadedOnceAndUnloadedWithTheLastManager)
{
    auto first = std::make_unique<CDSLibFiltersManager>();
    auto second = std::make_unique<CDSLibFiltersManager>();
    EXPECT_EQ(S_OK, Create(*first, kAudioWriter));
    EXPECT_EQ(S_OK, Create(*second, kAudioWriter));
    EXPECT_TRUE(IsLoaded("VxAudioWriter.ax"));
    // The first manager loaded the module, yet the second one keeps it: modules belong to the
    // shared table, not to the manager that asked for them.
    first.reset();
    EXPECT_TRUE(IsLoaded("VxAudioWriter.ax"));
    EXPECT_EQ(41, CDSLibFiltersManager::GetTableSize());
    second.reset();
    // One FreeLibrary unloads it: the handle was loaded once and reused.
    EXPECT_FALSE(IsLoaded("VxAudioWriter.ax"));
    EXPECT_EQ(0, CDSLibFiltersManager::GetTableSize());
}

TEST_F(FiltersManagerTest, OneFileServesTwoRowsEachWithItsHandle)
{
    {
        CDSLibFiltersManager manager;
        EXPECT_EQ(S_OK, Create(manager, kQorv4Encoder));
        // Each row loads the file for itself, and the loader counts both. The module goes only if
        // both handles are freed at the end.
        EXPECT_EQ(S_OK, Create(manager, kQorv4Decoder));
        EXPECT_TRUE(IsLoaded("qorv4_dshow.dll"));
    }
    EXPECT_FALSE(IsLoaded("qorv4_dshow.dll"));
}

TEST_F(FiltersManagerTest, ModuleThatRefusesStaysWithItsRow)
{
    // Declared outside the block so that this filter outlives the manager that made it.
    ComPtr<IBaseFilter> kept;
    {
        CDSLibFiltersManager manager;
        ASSERT_EQ(S_OK, manager.CreateFilter(kAudioWriter, kept.Put()));
        EXPECT_EQ(S_OK, Create(manager, kQorv4Decoder));
        // Has to happen while the manager still keeps the module loaded.
        RefuseUnload("qorv4_dshow.dll", 1);
    }
    // A live filter and a refusing module both keep their module.
    EXPECT_TRUE(IsLoaded("VxAudioWriter.ax"));
    EXPECT_TRUE(IsLoaded("qorv4_dshow.dll"));
    // The rows left are the audio writer's and the decoder's. The encoder's row names the same
    // file as the decoder's, but it never loaded it and so goes with the rest.
    EXPECT_EQ(2, CDSLibFiltersManager::GetTableSize());
    EXPECT_EQ(S_OK, CDSLibFiltersManager::FindFilter(kQorv4Decoder, nullptr));
    EXPECT_EQ(E_FAIL, CDSLibFiltersManager::FindFilter(kQorv4Encoder, nullptr));
    // Both reasons to stay are removed here, so the end of the next manager can unload the two
    // modules.
    kept.Reset();
    RefuseUnload("qorv4_dshow.dll", 0);
    {
        CDSLibFiltersManager manager; // refills the rows that went
        EXPECT_EQ(41, CDSLibFiltersManager::GetTableSize());
        EXPECT_EQ(S_OK, Create(manager, kQorv4Decoder));
    }
    EXPECT_FALSE(IsLoaded("VxAudioWriter.ax"));
    EXPECT_FALSE(IsLoaded("qorv4_dshow.dll"));
}

TEST_F(FiltersManagerTest, ManagersOnTwoThreadsNeverRace)
{
    auto work = [this] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // With managers made and destroyed on two threads, the table is filled, shared and emptied
        // in changing order.
        for (int i = 0; i < 300; ++i) {
            CDSLibFiltersManager manager;
            // Declared after the manager, so it is released first and no longer holds its module
            // when the manager goes.
            ComPtr<IBaseFilter> filter;
            EXPECT_EQ(S_OK, manager.CreateFilter(i % 2 ? kAudioWriter : kQorv4Decoder, filter.Put()));
            // Read after the other thread's manager may have dropped the rows.
            std::optional<WideString> name = manager.GetFilterName(kAudioWriter);
            ASSERT_TRUE(name);
            EXPECT_FALSE(name->empty());
        }
        CoUninitialize();
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    // Both threads are done and no manager is left, so every load must have been matched by an
    // unload.
    EXPECT_FALSE(IsLoaded("VxAudioWriter.ax"));
    EXPECT_FALSE(IsLoaded("qorv4_dshow.dll"));
}

TEST_F(FiltersManagerTest, TestRendererTakesOnlyTheTypeItIsGiven)
{
    // The fixture's folder has no copy of the test renderer, so this test points the manager at
    // the application folder of the build tree.
    CDSLibFiltersManager::SetProgramFolder(BuildDir() + "/app");
    synthetic::RegisterClasses();
    CDSLibFiltersManager manager;
    ComPtr<IBaseFilter> renderer;
    ASSERT_EQ(S_OK, manager.CreateFilter(CLSID_VxTestRenderer, renderer.Put()));
    ComPtr<IVxTestRenderer> config;
    ASSERT_EQ(S_OK, renderer.As(IID_IVxTestRenderer, config));
    ComPtr<IPin> in = dshow::PinsOf(renderer.Get(), PINDIR_INPUT).at(0);

    CMediaType video;
    video.SetType(MEDIATYPE_Video);
    video.SetSubtype(MEDIASUBTYPE_YUY2);
    video.SetFormatType(FORMAT_VideoInfo);
    CMediaType pcm = MakePcmMediaType(2, 44100, 16);
    EXPECT_EQ(S_OK, in->QueryAccept(&video)); // unconfigured: everything but byte streams
    CMediaType stream;
    stream.SetType(MEDIATYPE_Stream);
    EXPECT_EQ(S_FALSE, in->QueryAccept(&stream));
    // From here on the pin takes this type alone, so the PCM type is refused next.
    ASSERT_EQ(S_OK, config->SetAcceptedType(&video));
    EXPECT_EQ(S_FALSE, in->QueryAccept(&pcm));
    EXPECT_EQ(S_OK, in->QueryAccept(&video));

    ComPtr<IFilterGraph2> graph;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph2, graph.PutVoid()));
    ComPtr<IBaseFilter> tone;
    ASSERT_EQ(S_OK, manager.CreateFilter(synthetic::CLSID_ToneSource, tone.Put()));
    graph->AddFilter(tone.Get(), u"Tone");
    graph->AddFilter(renderer.Get(), u"TRND");
    IPin* out = dshow::PinsOf(tone.Get(), PINDIR_OUTPUT).at(0).Get();
    // The renderer still wants video while the source offers sound, so no type fits both pins.
    EXPECT_EQ(VFW_E_NO_ACCEPTABLE_TYPES, graph->ConnectDirect(out, in.Get(), nullptr));
    // Gives only the three GUIDs and no format block, so any rate and channel count of the source
    // will match.
    AM_MEDIA_TYPE audioPcm{};
    audioPcm.majortype = MEDIATYPE_Audio;
    audioPcm.subtype = MEDIASUBTYPE_PCM;
    audioPcm.formattype = FORMAT_WaveFormatEx;
    ASSERT_EQ(S_OK, config->SetAcceptedType(&audioPcm));
    EXPECT_EQ(S_OK, graph->ConnectDirect(out, in.Get(), nullptr));
}
