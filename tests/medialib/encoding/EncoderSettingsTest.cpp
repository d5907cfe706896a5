// The settings block and the two encoder adapters against recording
// doubles of the LAME and MPEG-1 encoder configuration interfaces.
#include "medialib/DSLibAudioLameMp3Settings.h"
#include "medialib/DSLibAudioMpeg1Settings.h"
#include "medialib/DSLibGraph.h"
#include "support/OfferingFilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using synthetic::COfferingFilter;

namespace {

// Keeps one LAME configuration; refuses the bit rates it is told to.
class CLameDouble : public COfferingFilter, public ILameEncoderConfig {
public:
    // The sample rate is preset because the adapter compares the wanted rate with it: the cases
    // below expect a resample rate of 0 for 48000 and of 44100 for 44100.
    CLameDouble() { m_config.Set(LameConfig::kSampleRate, 48000); }
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_ILameEncoderConfig)
            return GetInterface(static_cast<ILameEncoderConfig*>(this), out);
        return COfferingFilter::NonDelegatingQueryInterface(iid, out);
    }
    HRESULT GetConfig(LameConfig* config) override
    {
        *config = m_config;
        return S_OK;
    }
    HRESULT SetConfig(LameConfig config) override
    {
        // Logged before the refusal check, so tried holds refused rates too, in the order they
        // came. A refusal returns before m_config is assigned, which leaves the last accepted
        // configuration in force.
        tried.push_back(config.Get(LameConfig::kBitRate));
        if (refused.count(config.Get(LameConfig::kBitRate)))
            return E_INVALIDARG;
        m_config = config;
        return S_OK;
    }

    std::set<uint32_t> refused;
    std::vector<uint32_t> tried;
    LameConfig m_config;
};

// Accepts whatever it is given and keeps it for the test to inspect. One object answers for both
// interfaces, so the adapter can reach the configuration and the control from the same filter.
class CMpeg1Double : public COfferingFilter, public IMpeg1EncoderConfig, public IMpeg1EncoderControl {
public:
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IMpeg1EncoderConfig)
            return GetInterface(static_cast<IMpeg1EncoderConfig*>(this), out);
        if (iid == IID_IMpeg1EncoderControl)
            return GetInterface(static_cast<IMpeg1EncoderControl*>(this), out);
        return COfferingFilter::NonDelegatingQueryInterface(iid, out);
    }
    // These answer E_NOTIMPL, so an adapter that came to depend on one of them would be handed a
    // failure.
    HRESULT Reserved3() override { return E_NOTIMPL; }
    HRESULT Reserved4() override { return E_NOTIMPL; }
    HRESULT Reserved5() override { return E_NOTIMPL; }
    HRESULT Reserved6() override { return E_NOTIMPL; }
    HRESULT Reserved7() override { return E_NOTIMPL; }
    HRESULT Reserved8() override { return E_NOTIMPL; }
    HRESULT Reserved9() override { return E_NOTIMPL; }
    HRESULT Reserved10() override { return E_NOTIMPL; }
    HRESULT GetConfig(Mpeg1Config* config) override
    {
        *config = config_;
        return S_OK;
    }
    HRESULT SetConfig(const Mpeg1Config* config) override
    {
        config_ = *config;
        return S_OK;
    }
    HRESULT Prepare(LONG code, LONG*) override
    {
        prepared = code;
        return S_OK;
    }

    Mpeg1Config config_;
    // Zero until Prepare is called, so the 1 checked later shows that the adapter made the call
    // and which code it passed.
    LONG prepared = 0;
};

// Puts a new double under a counted reference by asking it for its filter interface. Tests also
// keep the raw pointer to reach the recorded fields, and that pointer is good for as long as the
// returned reference is held.
template <class T>
ComPtr<IBaseFilter> Hold(T* filter)
{
    ComPtr<IBaseFilter> held;
    filter->NonDelegatingQueryInterface(IID_IBaseFilter, held.PutVoid());
    return held;
}

TEST(BaseSettings, BlockHasSizeGuidAndPayload)
{
    CDSLibBaseSettings settings;
    // Nine characters and the terminating zero fill the ten bytes exactly.
    const char payload[10] = "ninebytes";
    const GUID guid = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
    ASSERT_EQ(settings.SetData(payload, 10, &guid), S_OK);
    const std::vector<BYTE>& block = settings.Block();
    // Four bytes of size, sixteen of GUID and ten of payload make 30, and the stored size counts
    // the whole block, itself included. The payload therefore starts at offset 20.
    ASSERT_EQ(block.size(), 30u);
    uint32_t size;
    // Copied out bytewise, since a byte buffer should not be read through an integer pointer.
    std::memcpy(&size, block.data(), 4);
    EXPECT_EQ(size, 30u);
    EXPECT_EQ(std::memcmp(block.data() + 4, &guid, sizeof guid), 0);
    EXPECT_EQ(std::memcmp(block.data() + 20, payload, 10), 0);

    // The GUID stays when none is given; the sizes follow the new payload.
    ASSERT_EQ(settings.SetData(payload, 4, nullptr), S_OK);
    GUID kept;
    LONG length = 0;
    BYTE* data = nullptr;
    settings.GetGuid(&kept);
    settings.GetDataSize(&length);
    settings.GetData(&data);
    EXPECT_EQ(kept, guid);
    // GetDataSize reports the payload alone, 4 bytes here, without the 20 bytes in front of it.
    EXPECT_EQ(length, 4);
    EXPECT_EQ(std::memcmp(data, payload, 4), 0);

    // A null payload and an empty one are told apart by their errors. The base class has no filter
    // interface to talk to, so its read and write answer E_NOINTERFACE.
    EXPECT_EQ(settings.SetData(nullptr, 4, nullptr), E_POINTER);
    EXPECT_EQ(settings.SetData(payload, 0, nullptr), E_INVALIDARG);
    EXPECT_EQ(settings.ReadFromFilter(nullptr), E_NOINTERFACE);
    EXPECT_EQ(settings.WriteToFilter(nullptr), E_NOINTERFACE);
    void* out = nullptr;
    EXPECT_EQ(settings.NonDelegatingQueryInterface(IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(settings.NonDelegatingQueryInterface(IID_IUnknown, &out), S_OK);
}

// One write and what the encoder should hold afterwards. An expected resample rate of 0 means the
// wanted rate equals the encoder's 48000, and the expected mode is 0 for two channels and 3 for
// one.
struct LameCase {
    int32_t bitRate;
    int32_t sampleRate;
    int32_t channels;
    std::set<uint32_t> refused;
    uint32_t expectedRate;
    uint32_t expectedResample;
    uint32_t expectedMode;
};

// A rate between two steps goes up, so 100 becomes 112, and values outside the range go to its
// ends, 0 to 32 and 400 to 320. A refused rate is retried one step lower: with 320, 256 and 224
// refused, the write settles on 192.
TEST(LameSettings, WriteSnapsClampsAndStepsDown)
{
    const LameCase cases[] = {
        {100, 48000, 2, {}, 112, 0, 0},
        {0, 48000, 2, {}, 32, 0, 0},
        {400, 48000, 2, {}, 320, 0, 0},
        {192, 48000, 2, {192}, 160, 0, 0},
        {192, 44100, 1, {}, 192, 44100, 3},
        {320, 48000, 2, {320, 256, 224}, 192, 0, 0},
    };
    CDSLibGraph graph;
    for (const LameCase& c : cases) {
        // A new double for each case keeps refusals and accepted rates from carrying over to the
        // next.
        auto* lame = new CLameDouble();
        ComPtr<IBaseFilter> held = Hold(lame);
        lame->refused = c.refused;
        CDSLibAudioLameMp3Settings settings(graph.GetGraphBuilder(), held.Get());
        DSLibEncoderConfig record{c.bitRate, c.sampleRate, c.channels};
        ASSERT_EQ(settings.WriteToFilter(&record), S_OK) << c.bitRate;
        EXPECT_EQ(lame->m_config.Get(LameConfig::kBitRate), c.expectedRate) << c.bitRate;
        EXPECT_EQ(lame->m_config.Get(LameConfig::kMaxBitRate), c.expectedRate) << c.bitRate;
        EXPECT_EQ(lame->m_config.Get(LameConfig::kResampleRate), c.expectedResample) << c.bitRate;
        EXPECT_EQ(lame->m_config.Get(LameConfig::kMode), c.expectedMode) << c.bitRate;
        // The adapter's own copy must match what the encoder accepted and not what was asked for,
        // which differ whenever a rate was snapped or refused.
        EXPECT_EQ(settings.Config().Get(LameConfig::kBitRate), c.expectedRate) << "copy read back";

        DSLibEncoderConfig read;
        ASSERT_EQ(settings.ReadFromFilter(&read), S_OK);
        EXPECT_EQ(read.bitRate, static_cast<int32_t>(c.expectedRate));
        EXPECT_EQ(read.channels, c.channels);
        // Stays 48000 even where 44100 was written, because that write goes to the resample rate
        // and leaves the encoder's sample rate alone.
        EXPECT_EQ(read.sampleRate, 48000);
    }
}

TEST(LameSettings, RefusingEveryRateKeepsTheLastConfiguration)
{
    CDSLibGraph graph;
    auto* lame = new CLameDouble();
    ComPtr<IBaseFilter> held = Hold(lame);
    // A value outside the rates refused below, so finding it again at the end proves that no
    // attempt replaced it.
    lame->m_config.Set(LameConfig::kBitRate, 128);
    for (uint32_t rate : {32u, 40u, 48u, 56u, 64u})
        lame->refused.insert(rate);
    CDSLibAudioLameMp3Settings settings(graph.GetGraphBuilder(), held.Get());
    DSLibEncoderConfig record{64, 48000, 2};
    // The write reports S_OK even when each rate was refused, so a caller who needs the rate in
    // force has to read it back.
    EXPECT_EQ(settings.WriteToFilter(&record), S_OK);
    // The search starts at the wanted rate, goes down one step at a time and ends at 32 without
    // wrapping or trying higher rates.
    EXPECT_EQ(lame->tried, (std::vector<uint32_t>{64, 56, 48, 40, 32}));
    EXPECT_EQ(lame->m_config.Get(LameConfig::kBitRate), 128u);
}

TEST(LameSettings, NeedsGraphAndEncoder)
{
    CDSLibGraph graph;
    DSLibEncoderConfig record;
    CDSLibAudioLameMp3Settings noEncoder(graph.GetGraphBuilder(), nullptr);
    // A missing encoder gives E_POINTER, while a filter that lacks the configuration interface,
    // tested below, gives E_NOINTERFACE.
    EXPECT_EQ(noEncoder.WriteToFilter(&record), E_POINTER);
    EXPECT_EQ(noEncoder.ReadFromFilter(&record), E_POINTER);
    // A filter without the configuration interface.
    ComPtr<IBaseFilter> plain = Hold(new COfferingFilter());
    CDSLibAudioLameMp3Settings wrongFilter(graph.GetGraphBuilder(), plain.Get());
    EXPECT_EQ(wrongFilter.WriteToFilter(&record), E_NOINTERFACE);
}

// The index is that of the first Layer II rate not below the wanted one: 32 is index 1, so 33
// moves on to index 2, which is 48. Values below the range take index 1 and values above it index
// 14. The mode is 1 for two channels and 3 for one.
TEST(Mpeg1Settings, WriteChoosesLayerTwoIndex)
{
    const struct {
        int32_t bitRate;
        int32_t channels;
        int32_t index;
        int32_t mode;
    } cases[] = {{33, 2, 2, 1}, {321, 1, 14, 3}, {32, 2, 1, 1}, {0, 1, 1, 3}, {192, 2, 10, 1}, {1000, 2, 14, 1}};
    CDSLibGraph graph;
    for (const auto& c : cases) {
        auto* encoder = new CMpeg1Double();
        ComPtr<IBaseFilter> held = Hold(encoder);
        CDSLibAudioMpeg1Settings settings(graph.GetGraphBuilder(), held.Get());
        DSLibEncoderConfig record{c.bitRate, 44100, c.channels};
        ASSERT_EQ(settings.WriteToFilter(&record), S_OK);
        EXPECT_EQ(encoder->config_.bitRateIndex, c.index) << c.bitRate;
        EXPECT_EQ(encoder->config_.mode, c.mode) << c.bitRate;
        EXPECT_EQ(encoder->config_.layer, 2);
        EXPECT_EQ(encoder->config_.word2, 1);
        EXPECT_EQ(encoder->config_.words[2], 1);
        EXPECT_EQ(encoder->prepared, 1);

        // The zeros must be overwritten by the read, while 22050 is a marker that shows the sample
        // rate was left untouched.
        DSLibEncoderConfig read{0, 22050, 0};
        ASSERT_EQ(settings.ReadFromFilter(&read), S_OK);
        EXPECT_EQ(read.channels, c.channels);
        // What comes back is the rate of the chosen index, so a write of 33 reads as 48.
        EXPECT_EQ(read.bitRate, CDSLibAudioMpeg1Settings::IndexRate(2, c.index));
        EXPECT_EQ(read.sampleRate, 22050) << "no input connection: left as it was";
    }
    // The same index means different rates in different layers, so the layer has to be passed
    // along with it.
    EXPECT_EQ(CDSLibAudioMpeg1Settings::IndexRate(1, 14), 448);
    EXPECT_EQ(CDSLibAudioMpeg1Settings::IndexRate(2, 2), 48);
}

} // namespace
