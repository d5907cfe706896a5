// The encoder preview as encoders make it: built and destroyed on the
// encoder's graph without a display or a sound server; and in encoder mode
// on a graph that writes an MP3 file, playing into the sound server what
// the encoder writes.
#include "Mp3Chain.h"
#include "medialib/DSLibEncoderPreview.h"
#include "medialib/DSLibGraph.h"
#include "medialib/DSLibGraphTools.h"
#include "support/OfferingFilter.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using synthetic::COfferingFilter;
using synthetic::MakeType;

namespace {

// Returns how many filters the graph holds, by walking a fresh enumerator to its end. Next hands
// over one reference for each filter it returns, so the loop must release every one, or the count
// itself would keep the filters alive after the graph let go of them.
int FilterCount(CDSLibGraph& graph)
{
    ComPtr<IEnumFilters> list;
    graph.GetFilterGraph()->EnumFilters(list.Put());
    int count = 0;
    IBaseFilter* filter = nullptr;
    while (list->Next(1, &filter, nullptr) == S_OK) {
        ++count;
        filter->Release();
    }
    return count;
}

// Members are built in the order written, so both environment overrides are in place before the
// graph exists, and they are destroyed in reverse, so the graph goes before they do. Moving the
// graph above them would build it against the real display and sound settings.
class EncoderPreviewTest : public ::testing::Test {
protected:
    ScopedEnvironment noDisplay{"DISPLAY", nullptr};
    ScopedEnvironment noSoundServer{"PULSE_SERVER", "unix:/nonexistent/pulse"};
    CDSLibGraph graph;
};

TEST_F(EncoderPreviewTest, LeavesNoFilterInTheGraph)
{
    {
        // Starts as a failure, so the S_OK below proves that the constructor wrote its result
        // through the pointer.
        HRESULT hr = E_FAIL;
        CDSLibEncoderPreview preview(&hr, &graph, nullptr, 0);
        EXPECT_EQ(hr, S_OK);
        // Disconnect succeeds although Connect has not been called, so callers may use it without
        // tracking the state.
        EXPECT_EQ(preview.Disconnect(), S_OK);
        EXPECT_EQ(preview.HasAudioRenderer(), E_POINTER) << "no renderer made yet";
    }
    // Counted after the inner block has closed, so the preview's destructor has run and whatever
    // it failed to remove would show here.
    EXPECT_EQ(FilterCount(graph), 0);
}

TEST_F(EncoderPreviewTest, AnswersThroughTheRenderers)
{
    CDSLibEncoderPreview preview(nullptr, &graph, nullptr, 0);
    void* out = nullptr;
    // The pointer comes back as void*, so each cast below must name exactly the interface that was
    // just asked for. The renderer interfaces are handed out even while no renderer exists; it is
    // the calls made on them that report the lack.
    ASSERT_EQ(preview.NonDelegatingQueryInterface(IID_IDSLibBaseVideoRenderer, &out), S_OK);
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(static_cast<IDSLibBaseVideoRenderer*>(out)->GetRendererClsid(&clsid), 1) << "no renderer";
    ASSERT_EQ(preview.NonDelegatingQueryInterface(IID_IDSLibBaseAudioRenderer, &out), S_OK);
    LONG volume = 0;
    EXPECT_TRUE(FAILED(static_cast<IDSLibBaseAudioRenderer*>(out)->GetVolume(&volume))) << "no audio filter";
    ASSERT_EQ(preview.NonDelegatingQueryInterface(IID_IDSLibPreviewContols, &out), S_OK);
    EXPECT_EQ(out, static_cast<IDSLibPreviewContols*>(&preview));
    EXPECT_EQ(preview.NonDelegatingQueryInterface(IID_IBaseFilter, &out), E_NOINTERFACE);
    EXPECT_EQ(preview.NonDelegatingQueryInterface(IID_IUnknown, nullptr), E_POINTER);
    // The faces hand QueryInterface to the preview.
    EXPECT_EQ(static_cast<IDSLibPreviewContols*>(&preview)->QueryInterface(IID_IDSLibBaseVideoRenderer, &out), S_OK);
}

TEST_F(EncoderPreviewTest, ModesAndRecords)
{
    CDSLibEncoderPreview preview(nullptr, &graph, nullptr, 0);
    // The preview was built with 0 as its last argument, and setting 0 again gives S_FALSE, while
    // the change to 1 gives S_OK.
    EXPECT_EQ(preview.SetMode(0), S_FALSE);
    EXPECT_EQ(preview.SetMode(1), S_OK);
    EXPECT_EQ(preview.GetMode(), 1);

    BYTE first[CDSLibEncoderPreview::kFirstRecordSize];
    BYTE second[CDSLibEncoderPreview::kSecondRecordSize];
    // Different fill bytes make a swap of the two records visible when they are read back.
    std::memset(first, 0x11, sizeof first);
    std::memset(second, 0x22, sizeof second);
    preview.SetRecords(first, second);
    BYTE readFirst[sizeof first] = {};
    BYTE readSecond[sizeof second] = {};
    preview.GetRecords(readFirst, readSecond);
    EXPECT_EQ(std::memcmp(readFirst, first, sizeof first), 0);
    EXPECT_EQ(std::memcmp(readSecond, second, sizeof second), 0);
    // A null record clears the stored one, so the first reads back as zeros instead of 0x11.
    // GetRecords in turn accepts null for a record the caller does not want.
    preview.SetRecords(nullptr, second);
    preview.GetRecords(readFirst, nullptr);
    const BYTE zeros[sizeof first] = {};
    EXPECT_EQ(std::memcmp(readFirst, zeros, sizeof first), 0);

    IDSLibCnManager* pins = nullptr;
    EXPECT_EQ(preview.GetConnectionManager(&pins), S_OK);
    EXPECT_EQ(pins, static_cast<IDSLibCnManager*>(&preview));
    LONG index = 0;
    EXPECT_EQ(preview.GetStreamIndex(&index), S_OK);
    // The stream index is -1 as long as nothing has been connected.
    EXPECT_EQ(index, -1);
    BOOL flag = TRUE;
    EXPECT_EQ(preview.GetFlag(&flag), S_OK);
    EXPECT_FALSE(flag);
    EXPECT_EQ(preview.CheckArgument(nullptr), E_POINTER);
}

TEST_F(EncoderPreviewTest, ConnectRefusals)
{
    CDSLibEncoderPreview preview(nullptr, &graph, nullptr, 0);
    EXPECT_EQ(preview.Connect(nullptr, 0), E_POINTER);
    // A pin set with audio only has no video output for preview mode.
    IPin* audio = nullptr;
    // The pin is used through a plain pointer, so source has to hold its filter for as long as the
    // pin or a record made from it is used.
    ComPtr<IBaseFilter> source = COfferingFilter::WithOutput({MakePcmMediaType(2, 44100, 16)}, &audio);
    CDSLibCnManager set;
    CDSLibCnPin record;
    ASSERT_EQ(record.SetFromPin(audio, 0), S_OK);
    set.AddPin(record);
    EXPECT_EQ(preview.Connect(&set, 0), E_INVALIDARG);
    preview.SetMode(2);
    // The same pin set gives another error in mode 2, so the refusal depends on the mode and not
    // just on the pins.
    EXPECT_EQ(preview.Connect(&set, 0), E_FAIL);
    // Resuming in state 2 without an owner has no source to connect.
    preview.SetMode(0);
    const LONG state = 2;
    EXPECT_EQ(preview.Resume(&state), E_POINTER);
    // The preview is still alive here, so this shows that the refused calls themselves left no
    // filter behind.
    EXPECT_EQ(FilterCount(graph), 0);
}

// The filter of the graph with the class id, or null.
ComPtr<IBaseFilter> FilterOfClass(IFilterGraph* graph, REFCLSID clsid)
{
    ComPtr<IEnumFilters> list;
    graph->EnumFilters(list.Put());
    IBaseFilter* filter = nullptr;
    while (list->Next(1, &filter, nullptr) == S_OK) {
        // Takes over the reference from Next, so it is given back on each pass, also when
        // GetClassID fails, and passes to the caller on a match.
        auto held = ComPtr<IBaseFilter>::Adopt(filter);
        CLSID own = GUID_NULL;
        if (SUCCEEDED(held->GetClassID(&own)) && own == clsid)
            return held;
    }
    return {};
}

TEST(EncoderPreviewWhileEncoding, TheRendererGetsTheStreamTheEncoderWrites)
{
    // Has to come before the chain is built, because it sets the program folder and registers the
    // stock classes and connect candidates.
    mp3chain::UseProgramFilters();
    TempDir dir;
    const std::string wav = mp3chain::MakeTone(dir.file("tone.wav"), 1.5, 44100, 2);
    const std::string mp3 = dir.file("tone.mp3");
    mp3chain::Mp3Chain chain;
    ASSERT_EQ(chain.Build(wav, mp3, 44100, 2, 128000), S_OK);

    HRESULT hr = E_FAIL;
    CDSLibEncoderPreview preview(&hr, &chain.graph, nullptr, 1);
    ASSERT_EQ(hr, S_OK);
    CDSLibCnManager pins;
    CDSLibCnPin record;
    // The record names the parser's output, which Build has already connected straight to the
    // encoder. The preview therefore has to open a live connection, as the checks on both sides of
    // the tee confirm.
    ASSERT_EQ(record.SetFromPin(chain.pcm.Get(), 0), S_OK);
    pins.AddPin(record);
    ASSERT_EQ(preview.Connect(&pins, 0), S_OK);

    // The tee stands between the parser and the encoder, its next output
    // feeds the renderer.
    ComPtr<IBaseFilter> tee;
    ASSERT_EQ(chain.graph.GetFilterGraph()->FindFilterByName(u"Audio Tee", tee.Put()), S_OK);
    ComPtr<IPin> teeIn, teeOut, peer;
    ASSERT_EQ(GetInputPin(tee.Get(), 0, teeIn.Put()), S_OK);
    ASSERT_EQ(teeIn->ConnectedTo(peer.Put()), S_OK);
    EXPECT_EQ(peer.Get(), chain.pcm.Get());
    ASSERT_EQ(GetOutputPin(tee.Get(), 0, teeOut.Put()), S_OK);
    ASSERT_EQ(teeOut->ConnectedTo(peer.Put()), S_OK);
    EXPECT_EQ(peer.Get(), chain.encoderIn.Get());
    ComPtr<IPin> teeNext, rendererIn;
    ASSERT_EQ(GetOutputPin(tee.Get(), 1, teeNext.Put()), S_OK);
    ASSERT_EQ(teeNext->ConnectedTo(rendererIn.Put()), S_OK);
    PIN_INFO fed{};
    ASSERT_EQ(rendererIn->QueryPinInfo(&fed), S_OK);
    // QueryPinInfo returns the filter with a reference added, and adopting it here is what
    // releases it later.
    ComPtr<IBaseFilter> renderer = ComPtr<IBaseFilter>::Adopt(fed.pFilter);
    CLSID rendererClass = GUID_NULL;
    renderer->GetClassID(&rendererClass);
    EXPECT_TRUE(rendererClass == CLSID_DSoundRender || rendererClass == CLSID_AudioRender);

    // Runs to completion, stops the graph and finishes the file, so the probes further down must
    // stay after this call.
    ASSERT_EQ(chain.RunToEnd(), S_OK);
    // The renderer played to the end of the stream the file holds.
    ComPtr<IMediaSeeking> played;
    ASSERT_EQ(renderer->QueryInterface(IID_IMediaSeeking, played.PutVoid()), S_OK);
    LONGLONG position = 0;
    ASSERT_EQ(played->GetCurrentPosition(&position), S_OK);
    // Positions count units of 100 nanoseconds, so 15000000 divided by 1e7 is the 1.5 seconds of
    // the tone, give or take 50 milliseconds.
    EXPECT_NEAR(position / 1e7, 1.5, 0.05);
    EXPECT_EQ(mp3chain::Probe(mp3, "stream=codec_name"), "mp3");
    // The leading zero keeps std::stod from throwing when the probe returns nothing: "0" reads as
    // 0 and fails the comparison, while "01.5" still reads as 1.5.
    EXPECT_NEAR(std::stod("0" + mp3chain::Probe(mp3, "format=duration")), 1.5, 0.1);

    // Disconnecting takes the tee and the renderer out again.
    EXPECT_EQ(preview.Disconnect(), S_OK);
    EXPECT_FALSE(FilterOfClass(chain.graph.GetFilterGraph(), CLSID_VxStreamSplitter));
}

} // namespace
