/*
 * Checks how the audio renderer object puts its filter into a graph, connects it to a source's
 * output pin, takes it out and brings it back. The fixture supplies a graph with two tone sources,
 * and a test hands one of their pins to the object under test. Results are then read from the
 * graph itself, by the filter's name and its input pin's peer, not only from the object's answers.
 * The list of classes made to look missing is static, so it is cleared after each test.
 */
#include "medialib/DSLibBaseAudioRenderer.h"

#include "platform/com/ComPtr.h"
#include "platform/dshow/PinList.h"
#include "support/PrivateSoundServer.h"
#include "support/SyntheticFilters.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

using namespace synthetic;

namespace {

class AudioRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        synthetic::RegisterClasses();
        ASSERT_EQ(S_OK, graph.GetConstructionResult());
        first = AddTone(u"Tone 1");
        second = AddTone(u"Tone 2");
    }
    void TearDown() override { CDSLibFiltersManager::SetMissingClasses({}); }

    // Returns the pin without a reference of its own: it is good only while the graph holds the
    // source. RemoveChain takes "Tone 1" out, so `first` must not be used after it.
    IPin* AddTone(const WCHAR* name)
    {
        auto* source = new CToneSource();
        EXPECT_EQ(S_OK, graph.GetFilterGraph()->AddFilter(source, name));
        return dshow::PinsOf(source, PINDIR_OUTPUT).at(0).Get();
    }

    // The lookup's result is ignored on purpose: with no such filter the pointer stays empty,
    // which is what the tests for a removed renderer look at.
    ComPtr<IBaseFilter> Renderer()
    {
        ComPtr<IBaseFilter> filter;
        graph.GetFilterGraph()->FindFilterByName(u"AudioRnd", filter.Put());
        return filter;
    }

    // Empty both when the graph has no renderer and when its input pin is not connected.
    ComPtr<IPin> RendererPeer()
    {
        ComPtr<IPin> peer;
        if (ComPtr<IBaseFilter> renderer = Renderer())
            dshow::PinsOf(renderer.Get(), PINDIR_INPUT).at(0)->ConnectedTo(peer.Put());
        return peer;
    }

    CDSLibGraph graph;
    // Declared after the graph it points to, so it is destroyed first.
    CDSLibBaseAudioRenderer audio{nullptr, "audio", &graph, nullptr};
    IPin* first = nullptr;
    IPin* second = nullptr;
};

} // namespace

TEST_F(AudioRendererTest, UsesTheWaveOutRendererWhenDirectSoundIsMissing)
{
    CDSLibFiltersManager::SetMissingClasses({CLSID_DSoundRender});
    ASSERT_EQ(S_OK, audio.ConnectAudio(first));
    EXPECT_EQ(CLSID_AudioRender, audio.GetRendererClsid());
    CLSID clsid = GUID_NULL;
    // Asks the filter in the graph as well, so that the reported class and the one really created
    // are known to agree.
    ASSERT_EQ(S_OK, Renderer()->GetClassID(&clsid));
    EXPECT_EQ(CLSID_AudioRender, clsid);

    CDSLibFiltersManager::SetMissingClasses({CLSID_DSoundRender, CLSID_AudioRender});
    // A second object, because `audio` already has its renderer and would not show what a creation
    // with neither class available gives.
    CDSLibBaseAudioRenderer none(nullptr, "none", &graph, nullptr);
    EXPECT_EQ(REGDB_E_CLASSNOTREG, none.CreateRenderer());
    EXPECT_EQ(E_POINTER, none.HasRenderer());
}

TEST_F(AudioRendererTest, DetachAndReattachKeepVolumeAndBalance)
{
    PrivateSoundServer server;
    ASSERT_EQ(S_OK, audio.ConnectAudio(first));
    EXPECT_EQ(CLSID_DSoundRender, audio.GetRendererClsid());
    ASSERT_EQ(S_OK, audio.SetVolume(-1500));
    ASSERT_EQ(S_OK, audio.SetBalance(2500));
    ASSERT_EQ(S_OK, audio.DetachRenderer());
    EXPECT_FALSE(Renderer());
    EXPECT_FALSE(dshow::IsPinConnected(first));
    EXPECT_EQ(1, audio.DetachRenderer()); // nothing left to detach
    LONG volume = 0;
    EXPECT_EQ(E_NOTIMPL, audio.GetVolume(&volume)); // no filter of the graph answers

    // Takes no pin: the object must remember the one it was detached from, and give the levels
    // back to the renderer.
    ASSERT_EQ(S_OK, audio.ReattachRenderer());
    EXPECT_EQ(first, RendererPeer().Get());
    LONG balance = 0;
    ASSERT_EQ(S_OK, audio.GetVolume(&volume));
    ASSERT_EQ(S_OK, audio.GetBalance(&balance));
    EXPECT_EQ(-1500, volume);
    EXPECT_EQ(2500, balance);
    EXPECT_EQ(1, audio.ReattachRenderer()); // the kept pin was used
    EXPECT_EQ(E_POINTER, audio.GetVolume(nullptr));
    // Everything above holds without a sound server; only the levels at the server need one.
    if (!server.Started())
        return;
    ASSERT_EQ(S_OK, graph.GetMediaControl()->Run()); // the sink input has them too
    // Levels are hundredths of a decibel. Volume -1500 is -15 dB on both sides, and balance 2500
    // takes another 25 dB from the left: -40 left, -15 right. Polled, as the sink input need not
    // be there the moment Run returns.
    EXPECT_TRUE(WaitUntil([] { return PrivateSoundServer::SinkInputDbs() == "-40.00 -15.00"; }))
        << PrivateSoundServer::SinkInputDbs();
    graph.GetMediaControl()->Stop();
}

TEST_F(AudioRendererTest, DisconnectAndConnectAgainKeepTheRendererAndItsLevels)
{
    ASSERT_EQ(S_OK, audio.ConnectAudio(first));
    ASSERT_EQ(S_OK, audio.SetVolume(-700));
    // This reference keeps the filter alive while it is out of the graph, so the same address
    // below means the same filter and not a new one in its place.
    ComPtr<IBaseFilter> before = Renderer();
    ASSERT_EQ(S_OK, audio.DisconnectRenderer());
    EXPECT_FALSE(Renderer());
    ASSERT_EQ(S_OK, audio.ConnectRendererAgain());
    EXPECT_EQ(before.Get(), Renderer().Get());
    EXPECT_EQ(first, RendererPeer().Get());
    LONG volume = 0;
    ASSERT_EQ(S_OK, audio.GetVolume(&volume));
    EXPECT_EQ(-700, volume);
    EXPECT_EQ(1, audio.ConnectRendererAgain());
}

TEST_F(AudioRendererTest, ConnectAudioReconnectsTheConnectedPinAndMovesToAnotherOne)
{
    ASSERT_EQ(S_OK, audio.ConnectAudio(first));
    ComPtr<IBaseFilter> renderer = Renderer();
    ASSERT_EQ(S_OK, audio.ConnectAudio(first)); // the same pin: a reconnection
    EXPECT_EQ(renderer.Get(), Renderer().Get());
    EXPECT_EQ(first, RendererPeer().Get());

    // Moving to another pin must free the old one and keep the filter, so the renderer is compared
    // as well as its peer.
    ASSERT_EQ(S_OK, audio.ConnectAudio(second));
    EXPECT_EQ(renderer.Get(), Renderer().Get());
    EXPECT_EQ(second, RendererPeer().Get());
    EXPECT_FALSE(dshow::IsPinConnected(first));
    EXPECT_EQ(E_POINTER, audio.ConnectAudio(nullptr));
}

TEST_F(AudioRendererTest, RendererAsClockAndRemovalOfChainAndRenderer)
{
    // Before any connection the three calls answer differently: two fail, while removing a
    // renderer that isn't there gives 1, a success code.
    EXPECT_EQ(E_POINTER, audio.UseAsClock());
    EXPECT_EQ(E_FAIL, audio.RemoveChain());
    EXPECT_EQ(1, audio.RemoveRenderer());
    ASSERT_EQ(S_OK, audio.ConnectAudio(first));
    ComPtr<IReferenceClock> offered;
    // Whether the renderer offers a clock depends on the renderer, so its own answer is the
    // expected one.
    HRESULT clockable = Renderer().As(IID_IReferenceClock, offered);
    EXPECT_EQ(clockable, audio.UseAsClock());

    // Removes what feeds the renderer, not the renderer: the source is gone from the graph while
    // "AudioRnd" stays until RemoveRenderer.
    ASSERT_EQ(S_OK, audio.RemoveChain());
    EXPECT_TRUE(Renderer());
    ComPtr<IBaseFilter> tone;
    EXPECT_EQ(VFW_E_NOT_FOUND, graph.GetFilterGraph()->FindFilterByName(u"Tone 1", tone.Put()));
    ASSERT_EQ(S_OK, audio.RemoveRenderer());
    EXPECT_FALSE(Renderer());
    EXPECT_EQ(E_POINTER, audio.HasRenderer());
}

TEST(DSLibBaseAudioRenderer, WithoutAGraphEveryCallFails)
{
    // Two cases that must stay apart: a manager that has no graph gives E_NOINTERFACE, no manager
    // at all gives E_POINTER.
    CDSLibBaseManager noGraph;
    CDSLibBaseAudioRenderer audio(nullptr, "audio", &noGraph, nullptr);
    CDSLibBaseAudioRenderer orphan(nullptr, "audio", nullptr, nullptr);
    EXPECT_EQ(E_NOINTERFACE, audio.CreateRenderer());
    EXPECT_EQ(E_POINTER, orphan.CreateRenderer());
    EXPECT_EQ(E_NOINTERFACE, audio.RemoveRenderer());
    EXPECT_EQ(E_POINTER, audio.ReconnectWithType(nullptr));
    EXPECT_EQ(E_FAIL, audio.SetVolume(0));
    void* face = nullptr;
    ASSERT_EQ(S_OK, audio.GetOwner()->QueryInterface(IID_IDSLibBaseAudioRenderer, &face));
    // Cast to the interface first, since a base's address may differ from that of the whole
    // object.
    EXPECT_EQ(static_cast<IDSLibBaseAudioRenderer*>(&audio), face);
}
