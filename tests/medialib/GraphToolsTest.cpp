// Decoder selection over synthetic pins and test filters registered by
// class id, and decode chains built from real files.
#include "medialib/DSLibCnManager.h"
#include "medialib/DSLibFiltersManager.h"
#include "medialib/DSLibGraph.h"
#include "medialib/DSLibGraphTools.h"
#include "medialib/DSLibMediaTypes.h"
#include "medialib/DSLibOutsideFilters.h"
#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Module.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/PinList.h"
#include "platform/dshow/StockClasses.h"
#include "platform/dshow/StreamSubtype.h"
#include "support/MediaFixtures.h"
#include "support/OfferingFilter.h"
#include "support/PcmCollector.h"
#include "support/SyntheticFilters.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using synthetic::COfferingFilter;
using synthetic::MakeType;

namespace {

// Lets MELODARA_BUILD_DIR decide and otherwise goes one level up from the program's folder. No
// separator is put in before "..", so the fallback relies on ProgramFolder() ending in one.
// Callers append "/app" to the result.
std::string BuildDir()
{
    const char* dir = std::getenv("MELODARA_BUILD_DIR");
    return dir ? dir : com::ProgramFolder() + "..";
}

// The AC-3 decoder double: records the settings slots called, in order.
std::vector<int> g_ac3Calls;

class CAc3Double : public COfferingFilter, public IAc3DecoderSettings {
public:
    CAc3Double() : COfferingFilter(CLSID_Ac3Decoder) { AddPin(PINDIR_INPUT, {}); }
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        // The settings interface is answered here, ahead of the base class. Without this branch
        // the selection code could not reach the slots whose calls are recorded below.
        if (iid == IID_IAc3DecoderSettings)
            return GetInterface(static_cast<IAc3DecoderSettings*>(this), out);
        return COfferingFilter::NonDelegatingQueryInterface(iid, out);
    }
    static HRESULT Create(IUnknown*, REFIID iid, void** out) { return CreateInstanceOf(new CAc3Double(), iid, out); }

    HRESULT Slot3() override { return Record(3); }
    HRESULT Slot4() override { return Record(4); }
    HRESULT Slot5() override { return Record(5); }
    HRESULT Slot6() override { return Record(6); }
    HRESULT Slot7() override { return Record(7); }
    HRESULT Slot8() override { return Record(8); }
    HRESULT Slot9() override { return Record(9); }
    HRESULT Slot10() override { return Record(10); }
    HRESULT Slot11() override { return Record(11); }
    HRESULT Slot12() override { return Record(12); }
    HRESULT Slot13() override { return Record(13); }
    // Records the call but leaves both outputs unwritten, so a caller finds in them what it had
    // put there.
    HRESULT GetLevels(double*, double*) override { return Record(14); }
    // A gain other than 6.0 is refused and leaves no entry, so a wrong value shows up as a missing
    // 15 in g_ac3Calls. The exact comparison works because 6.0 has an exact binary form.
    HRESULT SetGain(double gain) override { return gain == 6.0 ? Record(15) : E_INVALIDARG; }
    HRESULT Slot16() override { return Record(16); }
    HRESULT Slot17() override { return Record(17); }
    HRESULT Slot18() override { return Record(18); }
    HRESULT Slot19() override { return Record(19); }
    HRESULT Slot20() override { return Record(20); }
    // Same scheme as SetGain: the value 1 is logged as 21, another value is refused without a
    // trace in the list.
    HRESULT SetOptionA(int value) override { return value == 1 ? Record(21) : E_INVALIDARG; }
    HRESULT Slot22() override { return Record(22); }
    HRESULT SetOptionB(int value) override { return value == 1 ? Record(23) : E_INVALIDARG; }
    HRESULT Slot24() override { return Record(24); }
    HRESULT GetState(BYTE*, double*, double*) override { return Record(25); }

private:
    static HRESULT Record(int slot)
    {
        g_ac3Calls.push_back(slot);
        return S_OK;
    }
};

// A decoder double for the MPEG video row: one input taking anything.
class CVideoDecoderDouble : public COfferingFilter {
public:
    CVideoDecoderDouble() : COfferingFilter(CLSID_VxMpegVideoDecoder) { AddPin(PINDIR_INPUT, {}); }
    static HRESULT Create(IUnknown*, REFIID iid, void** out)
    {
        return CreateInstanceOf(new CVideoDecoderDouble(), iid, out);
    }
};


// Builds an audio type whose format block is a WAVEFORMATEX followed directly by the extra bytes,
// with cbSize set to their count. Channels, sample rate and byte rate are fixed at 2, 44100 and
// 16000. The subtype is derived from the same tag, so the block and the subtype agree.
CMediaType Wave(WORD tag, WORD blockAlign = 1, WORD bits = 0, std::vector<BYTE> extra = {})
{
    std::vector<BYTE> block(sizeof(WAVEFORMATEX) + extra.size());
    WAVEFORMATEX wf{tag, 2, 44100, 16000, blockAlign, bits, WORD(extra.size())};
    std::memcpy(block.data(), &wf, sizeof(wf));
    std::copy(extra.begin(), extra.end(), block.begin() + sizeof(wf));
    return MakeType(MEDIATYPE_Audio, dshow::SubtypeFromTag(tag), FORMAT_WaveFormatEx, block.data(), ULONG(block.size()));
}

// Raw tone samples (no decoder known by class) in a wave format block.
CMediaType RawTone()
{
    CMediaType mt = MakePcmMediaType(2, 44100, 16);
    mt.SetSubtype(synthetic::MEDIASUBTYPE_RawTone);
    return mt;
}

// Starting from GUID_NULL means a GetClassID that fails without writing reads as "no class"
// instead of as stray memory. The filter itself must not be null.
CLSID ClassOf(IBaseFilter* filter)
{
    CLSID clsid = GUID_NULL;
    filter->GetClassID(&clsid);
    return clsid;
}

// Returns the names in the order the graph enumerates them. Callers compare whole vectors, so a
// change of that order fails a test just as a missing filter does.
std::vector<std::string> FilterNames(IFilterGraph* graph)
{
    std::vector<std::string> names;
    ComPtr<IEnumFilters> filters;
    graph->EnumFilters(filters.Put());
    for (ComPtr<IBaseFilter> f; filters->Next(1, f.Put(), nullptr) == S_OK;) {
        FILTER_INFO info;
        f->QueryFilterInfo(&info);
        // QueryFilterInfo hands out a counted reference to the graph. Without this release the
        // graph would outlive the fixture's reset; the pointer is null for a filter that is in no
        // graph.
        if (info.pGraph)
            info.pGraph->Release();
        names.push_back(ToNarrowText(info.achName));
    }
    return names;
}

// Gives a test a COM apartment, a module folder, the registered doubles and an empty graph.
// ProgramFolder() is virtual so that a derived fixture can use another module folder while keeping
// the rest of SetUp.
class GraphToolsTest : public ::testing::Test {
protected:
    // Selection tests see the program's modules except the two decoders
    // they stand in for with doubles.
    virtual std::string ProgramFolder() const
    {
        namespace fs = std::filesystem;
        // Links the modules into the temporary folder instead of copying them. The exists() test
        // matters because looping tests run SetUp several times on one fixture: the links from the
        // first run are still there, and create_symlink would throw on a name already taken.
        for (const auto& entry : fs::directory_iterator(BuildDir() + "/app")) {
            std::string name = entry.path().filename().string();
            if (entry.path().extension() == ".ax" && name != "ac3filter.ax" && name != "vxmcdsmpeg.ax" &&
                !fs::exists(m_modules.file(name)))
                fs::create_symlink(entry.path(), m_modules.file(name));
        }
        return m_modules.path();
    }
    void SetUp() override
    {
        // Demands S_OK, not mere success: a thread whose apartment is already open gets S_FALSE.
        // Each extra SetUp therefore needs a TearDown before it.
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        CDSLibFiltersManager::SetProgramFolder(ProgramFolder());
        dshow::RegisterStockClasses();
        synthetic::RegisterClasses();
        com::RegisterClass(CLSID_Ac3Decoder, &CAc3Double::Create);
        com::RegisterClass(CLSID_VxMpegVideoDecoder, &CVideoDecoderDouble::Create);
        // Puts the stock list back, since a selection case may have installed its own. The list
        // and g_ac3Calls live outside the fixture, so a new fixture object alone would not reset
        // them.
        dshow::SetConnectCandidates(dshow::StockConnectCandidates());
        g_ac3Calls.clear();
        graph = std::make_unique<CDSLibGraph>();
        ASSERT_EQ(S_OK, graph->GetConstructionResult());
    }
    void TearDown() override
    {
        // The graph has to let go of its COM objects while the apartment is still open, so this
        // comes before CoUninitialize.
        graph.reset();
        CoUninitialize();
    }

    // A splitter-like filter in the graph with one output offering the types.
    IPin* Source(std::vector<CMediaType> types)
    {
        // The caller gets a plain pointer and does not release it. The filter behind it is held by
        // the source member, which the next call to Source replaces.
        IPin* pin;
        source = COfferingFilter::WithOutput(std::move(types), &pin);
        graph->GetGraphBuilder()->AddFilter(source.Get(), u"Source");
        return pin;
    }

    // Lives as long as the fixture, so the links outlast a TearDown and SetUp pair made inside a
    // test.
    TempDir m_modules;
    std::unique_ptr<CDSLibGraph> graph;
    ComPtr<IBaseFilter> source;
};

// Runs the selection once per row on a fresh graph and checks the result code, the class chosen
// and the state left behind. S_OK comes with a decoder, S_FALSE with none because PCM needs none,
// and VFW_E_CANNOT_CONNECT with none because nothing fitted. In the rows with two types, the first
// yields no decoder and the second must be reached.
TEST_F(GraphToolsTest, AudioDecoderSelection)
{
    // The two extra bytes are the samples per block, low byte first: 0x07F9 = 2041. They match the
    // other fields: a 2048-byte stereo block less two 4-byte headers leaves 2040 bytes, which is
    // 2040 samples per channel at 4 bits, plus the one in the header.
    const CMediaType ima = Wave(0x0011, 2048, 4, {0xF9, 0x07});
    struct Case {
        const char* name;
        std::vector<CMediaType> types;
        HRESULT result;
        CLSID chosen;
        // The filters the graph may try by itself for this row. Rows with an empty list show that
        // the decoder is found without that help.
        std::vector<dshow::ConnectCandidate> candidates;
    } cases[] = {
        {"AC-3", {MakeType(MEDIATYPE_Audio, MEDIASUBTYPE_DOLBY_AC3)}, S_OK, CLSID_Ac3Decoder, {}},
        {"AC-3 by first bytes", {MakeType(MEDIATYPE_Audio, dshow::SubtypeFromTag(0x2000))}, S_OK, CLSID_Ac3Decoder, {}},
        {"MPEG audio tag", {Wave(0x0050)}, S_OK, CLSID_MpegAudioDecoder, {}},
        {"MP3 tag", {Wave(WAVE_FORMAT_MPEGLAYER3)}, S_OK, CLSID_MP3Decoder, {}},
        {"video skipped", {MakeType(MEDIATYPE_Video, MEDIASUBTYPE_MPEG1Video), Wave(0x0055)}, S_OK, CLSID_MP3Decoder, {}},
        {"missing class moves on", {MakeType(MEDIATYPE_Audio, MEDIASUBTYPE_MPEG2_AUDIO), Wave(0x0055)}, S_OK,
         CLSID_MP3Decoder, {}},
        {"ACM trial", {ima}, S_OK, CLSID_ACMWrapper, {}},
        {"undecodable tag", {Wave(0x7777)}, VFW_E_CANNOT_CONNECT, GUID_NULL, dshow::StockConnectCandidates()},
        {"PCM", {MakePcmMediaType(2, 44100, 16)}, S_FALSE, GUID_NULL, {}},
        {"the graph's choice", {RawTone()}, S_OK,
         synthetic::CLSID_RawToPcm, {{synthetic::CLSID_RawToPcm, "Raw to PCM"}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Closes the set-up of the previous round, or the one the test framework made before the
        // first. The last SetUp of the loop is closed by the framework's own TearDown, so the
        // calls stay paired.
        TearDown();
        SetUp();
        // Has to follow SetUp, which installs the stock list and would overwrite the row's
        // candidates.
        dshow::SetConnectCandidates(c.candidates);
        IPin* pin = Source(c.types);
        ComPtr<IBaseFilter> decoder;
        EXPECT_EQ(c.result, SelectAudioDecoder(decoder.Put(), graph->GetGraphBuilder(), pin));
        EXPECT_EQ(c.chosen, decoder ? ClassOf(decoder.Get()) : GUID_NULL);
        // The decoder is handed back outside the graph: whatever was added or connected while
        // trying must be undone, leaving the source alone and its pin free.
        EXPECT_EQ(std::vector<std::string>{"Source"}, FilterNames(graph->GetGraphBuilder()));
        EXPECT_FALSE(dshow::IsPinConnected(pin));
    }
}

// Slots 15, 21 and 23 are recorded just for the values 6.0, 1 and 1, so this list checks arguments
// as well as order: GetLevels, SetGain, SetOptionB, SetOptionA, SetGain again, GetState.
TEST_F(GraphToolsTest, Ac3DecoderIsConfiguredInOrder)
{
    IPin* pin = Source({Wave(0x0092)});
    ComPtr<IBaseFilter> decoder;
    ASSERT_EQ(S_OK, SelectAudioDecoder(decoder.Put(), graph->GetGraphBuilder(), pin));
    EXPECT_EQ((std::vector<int>{14, 15, 23, 21, 15, 25}), g_ac3Calls);
}

TEST_F(GraphToolsTest, VideoDecoderSelectionAndArguments)
{
    IPin* pin = Source({MakeType(MEDIATYPE_Video, MEDIASUBTYPE_MPEG1Payload)});
    ComPtr<IBaseFilter> decoder;
    ASSERT_EQ(S_OK, SelectVideoDecoder(decoder.Put(), graph->GetGraphBuilder(), pin));
    EXPECT_EQ(CLSID_VxMpegVideoDecoder, ClassOf(decoder.Get()));
    EXPECT_EQ(E_POINTER, SelectVideoDecoder(nullptr, graph->GetGraphBuilder(), pin));
    // An input pin stands where an output pin is expected, which must give E_INVALIDARG. The hold
    // pointer takes a reference on the new filter and so frees it when the test ends.
    auto* sink = new COfferingFilter();
    IPin* input = sink->AddPin(PINDIR_INPUT, {});
    ComPtr<IBaseFilter> hold;
    sink->NonDelegatingQueryInterface(IID_IBaseFilter, hold.PutVoid());
    EXPECT_EQ(E_INVALIDARG, SelectAudioDecoder(decoder.Put(), graph->GetGraphBuilder(), input));
    EXPECT_EQ(E_INVALIDARG, CreateMpeg4DmoDecoder(decoder.Put(), dshow::MakeFourCC("XVID")));
}

// A result that does not fit is an error, not a shortened text. The accented letter takes two
// bytes in UTF-8, so the word needs 6 bytes plus the zero: 8 is enough and 6 is not. Likewise
// "abc" needs 4 wide characters, so 3 fails.
TEST(TextConversionTest, NothingIsCut)
{
    char narrow[8];
    EXPECT_EQ(S_OK, ToNarrow(narrow, 8, u"h\u00e9llo")); // 6 bytes and the zero
    EXPECT_STREQ("h\xc3\xa9llo", narrow);
    EXPECT_EQ(E_FAIL, ToNarrow(narrow, 6, u"h\u00e9llo"));
    EXPECT_EQ(E_FAIL, ToNarrow(narrow, 0, u"x"));
    WCHAR wide[4];
    EXPECT_EQ(S_OK, ToWide(wide, 4, "abc"));
    EXPECT_EQ(E_FAIL, ToWide(wide, 3, "abc"));
    EXPECT_EQ(E_POINTER, ToWide(nullptr, 3, "abc"));
}

// Points straight at the application folder, so the two modules left out of the linked folder are
// present too. SetUp is inherited and still registers both doubles by class.
class DecodeChainTest : public GraphToolsTest {
protected:
    std::string ProgramFolder() const override { return BuildDir() + "/app"; }
};

TEST_F(DecodeChainTest, BuildsTheChainOfEachFile)
{
    ASSERT_FALSE(MediaFixtures::Folder().empty());
    struct Case {
        const char* file;
        std::vector<std::string> names;
        CLSID decoder; // GUID_NULL: the splitter's own PCM pin is recorded
    } cases[] = {
        {"tone.wav", {"FileSource", "Splitter"}, GUID_NULL},
        {"adpcm.wav", {"FileSource", "Splitter", "ADecoder[000]"}, CLSID_ACMWrapper},
        {"tone.mp3", {"FileSource", "Splitter", "ADecoder[000]"}, CLSID_MP3Decoder},
        {"tone.mp2", {"FileSource", "Splitter", "ADecoder[000]"}, CLSID_MpegAudioDecoder},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.file);
        TearDown();
        SetUp();
        IGraphBuilder* target = graph->GetGraphBuilder();
        // Declared inside the loop so that the manager is gone before the next round's TearDown
        // releases the graph whose pins it recorded.
        CDSLibCnManager manager;
        ASSERT_EQ(S_OK, BuildDecodeChain(ToWideText(MediaFile(c.file)).c_str(), target, &manager, nullptr));
        EXPECT_EQ(c.names, FilterNames(target));
        ASSERT_EQ(1, manager.GetPinCount(-1));
        IPin* pin = manager.GetPin(kStreamAudio, 0);
        ASSERT_NE(nullptr, pin);
        ComPtr<IBaseFilter> owner = dshow::FilterOfPin(pin);
        ComPtr<IBaseFilter> named;
        // The recorded pin must belong to the last filter of the chain: the splitter when the file
        // already holds PCM, otherwise the decoder.
        target->FindFilterByName(c.decoder == GUID_NULL ? u"Splitter" : u"ADecoder[000]", named.Put());
        EXPECT_EQ(named.Get(), owner.Get());
        if (c.decoder != GUID_NULL) {
            EXPECT_EQ(c.decoder, ClassOf(owner.Get()));
        }
        EXPECT_EQ(MEDIASUBTYPE_PCM, manager.GetPinPreferredType(kStreamAudio, 0)->subtype);

        // The recorded pin plays to the end.
        auto* collector = new synthetic::CPcmCollector();
        // Holds the new collector across AddFilter. After the release the graph's reference keeps
        // it alive, so the raw pointer stays usable until the graph is reset.
        collector->NonDelegatingAddRef();
        target->AddFilter(collector, u"Collector");
        collector->NonDelegatingRelease();
        // ConnectDirect brings in no filters in between, so the recorded pin itself has to agree
        // on a type with the collector.
        ASSERT_EQ(S_OK, target->ConnectDirect(pin, dshow::PinsOf(collector, PINDIR_INPUT)[0].Get(), nullptr));
        ComPtr<IMediaFilter> clock;
        graph->GetFilterGraph()->QueryInterface(IID_IMediaFilter, clock.PutVoid());
        // With no reference clock the samples are not held back to their presentation times, so
        // the run need not last as long as the tone.
        clock->SetSyncSource(nullptr);
        ASSERT_EQ(S_OK, graph->GetMediaControl()->Run());
        LONG code = 0;
        ASSERT_EQ(S_OK, graph->GetMediaEvent()->WaitForCompletion(20000, &code));
        // At 4 bytes per 16-bit stereo frame the floor is 88000 frames, slightly under the 88200
        // that make two seconds at 44.1 kHz. That leaves room for a small loss at the ends.
        EXPECT_GT(collector->Data().size(), 88000u * 4);
        graph->GetMediaControl()->Stop();
    }
}

TEST_F(DecodeChainTest, AFileWithNoPlayableStreamLeavesTheGraphAsItWas)
{
    ASSERT_FALSE(MediaFixtures::Folder().empty());
    IPin* pin = Source({MakePcmMediaType(2, 44100, 16)});
    (void)pin;
    CDSLibCnManager manager;
    CDSLibCnPin old;
    // Gives the manager an entry from before the call, so the count of 0 below shows that a failed
    // build also drops old entries. The first file meets this entry, the second an empty manager.
    old.SetFromPin(pin, 0);
    manager.AddPin(old);
    for (const char* file : {"notes.txt", "cd.bin"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(E_INVALIDARG, BuildDecodeChain(ToWideText(MediaFile(file)).c_str(), graph->GetGraphBuilder(),
                                                 &manager, nullptr));
        EXPECT_EQ(std::vector<std::string>{"Source"}, FilterNames(graph->GetGraphBuilder()));
        EXPECT_EQ(0, manager.GetPinCount(-1));
    }
    EXPECT_EQ(E_POINTER, BuildDecodeChain(nullptr, graph->GetGraphBuilder(), &manager, nullptr));
}

} // namespace
