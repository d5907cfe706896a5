#include "GraphFixture.h"

#include "platform/dshow/PulseAudioRenderer.h"
#include "support/PrivateSoundServer.h"
#include "support/WaitUntil.h"

#include <chrono>

using namespace synthetic;

namespace {

class PulseAudioRendererTest : public GraphFixture {
protected:
    void SetUp() override
    {
        GraphFixture::SetUp();
        if (!server.Started())
            GTEST_SKIP() << "no sound server";
    }

    // A tone of the duration into a new renderer; without the graph's clock
    // the samples come as fast as the renderer takes them.
    void Connect(REFERENCE_TIME duration, bool withClock)
    {
        if (!withClock) {
            ComPtr<IMediaFilter> filter;
            graph.As(IID_IMediaFilter, filter);
            ASSERT_EQ(S_OK, filter->SetSyncSource(nullptr));
        }
        ToneSettings tone;
        tone.duration = duration;
        auto* source = Add(new CToneSource(tone), u"Tone");
        auto* renderer = Add(new CPulseAudioRenderer(), u"Audio");
        ASSERT_EQ(S_OK, renderer->NonDelegatingQueryInterface(IID_IBasicAudio, audio.PutVoid()));
        ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), Pin(renderer, PINDIR_INPUT), nullptr));
    }

    // Waits until the sink input's channels read the dB values.
    static bool SinkInputReads(const std::string& dbs)
    {
        return WaitUntil([&] { return PrivateSoundServer::SinkInputDbs() == dbs; }, std::chrono::seconds(5));
    }

    PrivateSoundServer server;
    ComPtr<IBasicAudio> audio;
};

} // namespace

TEST_F(PulseAudioRendererTest, VolumeAndBalanceAreTheSinkInputsOwn)
{
    Connect(60 * kUnitsPerSecond, true);
    ASSERT_EQ(S_OK, audio->put_Volume(-1500));
    ASSERT_EQ(S_OK, audio->put_Balance(2500)); // the left side 25 dB lower
    ASSERT_EQ(S_OK, control->Run());
    EXPECT_TRUE(SinkInputReads("-40.00 -15.00")) << PrivateSoundServer::SinkInputDbs();

    struct Case {
        LONG volume, balance;
        const char* dbs;
    };
    for (const Case& c : {Case{-600, -1000, "-6.00 -16.00"}, Case{0, 0, "0.00 0.00"},
                          Case{-10000, 0, "-inf -inf"}, Case{-500, 10000, "-inf -5.00"}}) {
        ASSERT_EQ(S_OK, audio->put_Volume(c.volume));
        ASSERT_EQ(S_OK, audio->put_Balance(c.balance));
        EXPECT_TRUE(SinkInputReads(c.dbs)) << c.dbs << " read " << PrivateSoundServer::SinkInputDbs();
        LONG volume = 1, balance = 1;
        EXPECT_EQ(S_OK, audio->get_Volume(&volume));
        EXPECT_EQ(S_OK, audio->get_Balance(&balance));
        EXPECT_EQ(c.volume, volume);
        EXPECT_EQ(c.balance, balance);
    }
    EXPECT_EQ(E_INVALIDARG, audio->put_Volume(1));
    EXPECT_EQ(E_INVALIDARG, audio->put_Balance(-10001));
    ASSERT_EQ(S_OK, control->Stop());
    EXPECT_TRUE(SinkInputReads("")); // the stream is closed
}

TEST_F(PulseAudioRendererTest, StopReturnsWhileAWriteWaitsForRoom)
{
    // The sink takes nothing more while the test lasts: a write that waits
    // for room is ended by the stop or never.
    PrivateSoundServer::Pactl("suspend-sink ci_sink 1");
    Connect(600 * kUnitsPerSecond, false);
    ASSERT_EQ(S_OK, control->Run());
    ASSERT_TRUE(SinkInputReads("0.00 0.00"));
    ASSERT_EQ(S_OK, control->Stop());
    EXPECT_TRUE(SinkInputReads(""));
}

TEST_F(PulseAudioRendererTest, AStalledStreamIsDroppedAndTheGraphRunsOn)
{
    PrivateSoundServer::Pactl("suspend-sink ci_sink 1");
    Connect(600 * kUnitsPerSecond, false);
    ASSERT_EQ(S_OK, control->Run());
    ASSERT_TRUE(SinkInputReads("0.00 0.00"));
    LONG code = 0;
    // Ten minutes of audio end this soon only once the stalled stream is left.
    ASSERT_EQ(S_OK, events->WaitForCompletion(20000, &code));
    EXPECT_EQ(EC_COMPLETE, code);
    EXPECT_EQ("", PrivateSoundServer::SinkInputDbs());
}
