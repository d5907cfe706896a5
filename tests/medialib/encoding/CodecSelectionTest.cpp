// The codec selector on the writer's graph (built-in encoders created from
// the filter table) and the format selector over pins offering fixed
// lists of types; the encoder put between a WAV file's parser and the
// audio writer, its file read back with ffprobe.
#include "Mp3Chain.h"
#include "medialib/DSLibAudioCodec.h"
#include "medialib/DSLibAudioLameMp3Settings.h"
#include "medialib/DSLibFiltersManager.h"
#include "platform/com/Apartment.h"
#include "platform/com/Module.h"
#include "platform/dshow/DeviceEnumerator.h"
#include "platform/dshow/DeviceMoniker.h"
#include "platform/dshow/PinList.h"
#include "platform/filters/VxTestRenderer.h"
#include "support/OfferingFilter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using synthetic::COfferingFilter;
using synthetic::MakeType;

namespace {

WAVEFORMATEX Wave(WORD tag, WORD channels, DWORD rate, WORD extra)
{
    // The derived fields are those of 16-bit samples whatever the tag: 44100 Hz in stereo gives
    // 176400 bytes a second and blocks of 4 bytes. The last field is the number of bytes said to
    // follow the structure.
    WAVEFORMATEX format{tag, channels, rate, rate * channels * 2, static_cast<WORD>(channels * 2), 16, extra};
    return format;
}

// An audio wave type whose block is the format and, when extra is given, that many further bytes.
CMediaType WaveType(const WAVEFORMATEX& format)
{
    // The block is first filled with 0x5A and then gets the header over its first 18 bytes, so
    // only the extra bytes keep the filler. With 4 extra bytes the block has 22.
    std::vector<BYTE> block(sizeof format + format.cbSize, 0x5A);
    std::memcpy(block.data(), &format, sizeof format);
    return MakeType(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx, block.data(),
                    static_cast<ULONG>(block.size()));
}

// The filter graph with the two filters added and connected through their first pins.
struct TwoFilters {
    CDSLibGraph graph;
    ComPtr<IBaseFilter> source;
    ComPtr<IBaseFilter> sink;
    // The pins are plain pointers without a reference of their own; they are good as long as
    // source and sink hold the filters.
    IPin* output = nullptr;
    IPin* input = nullptr;

    // The filters are only added to the graph. The pins stay unconnected until a test calls
    // Connect, and one of the tests relies on that.
    explicit TwoFilters(std::vector<CMediaType> offered)
    {
        source = COfferingFilter::WithOutput(std::move(offered), &output);
        // The sink is kept as its concrete type until its pin is added, because AddPin is not part
        // of IBaseFilter. The reference that owns it from then on is the one stored in sink.
        auto* receiving = new COfferingFilter();
        input = receiving->AddPin(PINDIR_INPUT, {});
        receiving->NonDelegatingQueryInterface(IID_IBaseFilter, sink.PutVoid());
        graph.GetGraphBuilder()->AddFilter(source.Get(), u"Source");
        graph.GetGraphBuilder()->AddFilter(sink.Get(), u"Sink");
    }
};

TEST(AudioFormatSelector, ListsTheWaveTypesOfThePeerOfAnInputPin)
{
    const WAVEFORMATEX first = Wave(1, 2, 44100, 0);
    const WAVEFORMATEX second = Wave(1, 1, 22050, 4);
    // The video type in the middle must not count: the list has two entries, and index 1 is the
    // second wave type, not the peer's second type.
    TwoFilters filters({WaveType(first), MakeType(MEDIATYPE_Video, GUID_NULL), WaveType(second)});
    ASSERT_EQ(filters.graph.GetGraphBuilder()->Connect(filters.output, filters.input), S_OK);

    HRESULT hr = E_FAIL;
    CDSLibAudioFormatSelector selector(nullptr, &hr, &filters.graph);
    EXPECT_EQ(hr, S_OK);
    LONG count = -1;
    EXPECT_EQ(selector.GetCount(&count), E_INVALIDARG) << "no pin";
    EXPECT_EQ(selector.Refresh(), E_INVALIDARG);

    // The selector is given the input pin but works on the output pin connected to it, since that
    // is the side which offers the types.
    selector.AttachPin(filters.input);
    EXPECT_EQ(selector.GetPin(), filters.output);
    LONG current = 0;
    selector.GetCurrent(&current);
    // Attaching through the input pin leaves no current index; one appears only when a format is
    // chosen.
    EXPECT_EQ(current, -1);
    ASSERT_EQ(selector.Refresh(), S_OK);
    ASSERT_EQ(selector.GetCount(&count), S_OK);
    ASSERT_EQ(count, 2);

    // Exactly 18 bytes are copied, whatever follows the block's header.
    BYTE record[sizeof(WAVEFORMATEX) + 8];
    std::memset(record, 0xEE, sizeof record);
    // The chosen type says that 4 more bytes follow. If they were copied too, byte 18 of the
    // record would be 0x5A and no longer the 0xEE put there beforehand.
    ASSERT_EQ(selector.GetFormat(1, reinterpret_cast<WAVEFORMATEX*>(record)), S_OK);
    EXPECT_EQ(std::memcmp(record, &second, sizeof second), 0);
    EXPECT_EQ(record[sizeof(WAVEFORMATEX)], 0xEE);
    EXPECT_EQ(selector.GetFormat(2, reinterpret_cast<WAVEFORMATEX*>(record)), E_FAIL);
    EXPECT_EQ(selector.GetFormat(0, nullptr), E_POINTER);

    // Choosing reconnects the two pins.
    EXPECT_EQ(selector.SetFormat(1), S_FALSE);
    selector.GetCurrent(&current);
    EXPECT_EQ(current, 1);
    ComPtr<IPin> peer;
    ASSERT_EQ(filters.output->ConnectedTo(peer.Put()), S_OK);
    EXPECT_EQ(peer.Get(), filters.input);
    EXPECT_EQ(selector.SetFormat(5), E_FAIL);
}

TEST(AudioFormatSelector, OutputPinUsedAsItIs)
{
    TwoFilters filters({WaveType(Wave(1, 2, 48000, 0))});
    CDSLibAudioFormatSelector selector(nullptr, nullptr, &filters.graph);
    // Here the selector uses the given pin itself, which needs no connection for its types to be
    // listed, and the current index starts at 0 instead of -1.
    selector.AttachPin(filters.output);
    LONG current = -1;
    selector.GetCurrent(&current);
    EXPECT_EQ(current, 0);
    ASSERT_EQ(selector.Refresh(), S_OK);
    // Not connected: nothing to reconnect.
    EXPECT_EQ(selector.SetFormat(0), VFW_E_NOT_CONNECTED);
    void* config = nullptr;
    // The pin's stream configuration is passed on from the attached pin. One that has none gives
    // E_NOINTERFACE, while having no pin at all gives E_POINTER, as the last check shows.
    EXPECT_EQ(selector.NonDelegatingQueryInterface(IID_IDSLibPinStreamConfig, &config), E_NOINTERFACE);
    EXPECT_EQ(selector.NonDelegatingQueryInterface(IID_IDSLibAudioFormatSelector, &config), S_OK);
    EXPECT_EQ(selector.NonDelegatingQueryInterface(IID_IBaseFilter, &config), E_NOINTERFACE);
    selector.AttachPin(nullptr);
    EXPECT_EQ(selector.NonDelegatingQueryInterface(IID_IDSLibPinStreamConfig, &config), E_POINTER);
}

// The index of the system's compressor of the friendly name, -1 when none.
LONG SystemCodecIndex(CDSLibAudioCodec& codec, const std::u16string& name)
{
    LONG count = 0;
    codec.GetCount(&count);
    for (LONG i = 0; i < count; ++i) {
        // Kind 0 marks a compressor of the system, so a built-in encoder is passed over even if it
        // has the name. A result of -1 is also the index with which Select removes the encoder, so
        // a caller should check the outcome beyond Select's return value.
        AudioCodecInfo info;
        if (codec.GetCodec(i, &info) == S_OK && info.kind == 0 && info.name == name)
            return i;
    }
    return -1;
}

class AudioCodecTest : public ::testing::Test {
protected:
    // The folder is given relative to the test program's own, so the built-in filters are found
    // whatever the working directory is.
    void SetUp() override { CDSLibFiltersManager::SetProgramFolder(com::ProgramFolder() + "../app/"); }

    // The filters of the graph, in order.
    std::vector<ComPtr<IBaseFilter>> GraphFilters()
    {
        std::vector<ComPtr<IBaseFilter>> filters;
        ComPtr<IEnumFilters> list;
        graph.GetFilterGraph()->EnumFilters(list.Put());
        IBaseFilter* filter = nullptr;
        // Next hands over a reference with each filter. Adopt takes it without adding another, so
        // the count is right when the vector goes.
        while (list->Next(1, &filter, nullptr) == S_OK)
            filters.push_back(ComPtr<IBaseFilter>::Adopt(filter));
        return filters;
    }

    // As a member of the fixture, the graph outlives the selectors, which the tests create as
    // local variables and which keep its address.
    CDSLibGraph graph;
};

TEST_F(AudioCodecTest, ListOpensWithTheBuiltInEncodersThenTheSystemsCompressors)
{
    HRESULT hr = E_FAIL;
    CDSLibAudioCodec codec(nullptr, &hr, &graph, &graph.GetLog(), 7);
    EXPECT_EQ(hr, S_OK);
    LONG count = 0;
    ASSERT_EQ(codec.GetCount(&count), S_OK);
    ASSERT_GT(count, 3);
    // Enumerating again is allowed and rebuilds the list; S_OK says that compressors of the system
    // were found.
    EXPECT_EQ(codec.Enumerate(), S_OK);
    const char16_t* names[] = {u"VX AMR Encoder", u"Lame Mp3 Encoder", u"MPEG1 Audio Encoder"};
    const CLSID classes[] = {CLSID_VxAmrEncoder, CLSID_VxMp3Encoder, CLSID_VxMpeg1AudioEncoder};
    // The three built-in encoders have fixed places, and other tests select them by number: 1 is
    // the MP3 encoder and 2 the MPEG-1 one.
    for (int i = 0; i < 3; ++i) {
        AudioCodecInfo info;
        ASSERT_EQ(codec.GetCodec(i, &info), S_OK);
        EXPECT_EQ(std::u16string(info.name), names[i]);
        EXPECT_EQ(info.kind, 3);
        EXPECT_EQ(info.clsid, classes[i]);
    }
    std::vector<std::u16string> system;
    for (LONG i = 3; i < count; ++i) {
        AudioCodecInfo info;
        ASSERT_EQ(codec.GetCodec(i, &info), S_OK);
        EXPECT_EQ(info.kind, 0);
        // A compressor of the system has no class id in the list, so it can be told from the
        // others only by its name.
        EXPECT_EQ(info.clsid, GUID_NULL);
        EXPECT_NE(info.description[0], 0);
        system.emplace_back(info.name);
    }
    // These names are looked for anywhere in the list, as neither the order nor the number of the
    // system's compressors is fixed.
    for (const char16_t* name : {u"MPEG Layer-3", u"ADPCM", u"IMA ADPCM", u"CCITT A-Law", u"CCITT u-Law"})
        EXPECT_NE(std::find(system.begin(), system.end(), name), system.end()) << ToNarrowText(name);
    AudioCodecInfo info;
    EXPECT_EQ(codec.GetCodec(count, &info), E_INVALIDARG);
    EXPECT_EQ(codec.GetCodec(0, nullptr), E_POINTER);
    EXPECT_EQ(codec.Reserved4(), E_FAIL);
    LONG selected = 0;
    // Listing the codecs does not select one.
    codec.GetSelected(&selected);
    EXPECT_EQ(selected, -1);
}

// The system's audio compressors replaced by others while it lives.
class OtherCompressors {
public:
    // Registering returns the lister that was in force, which is kept so that the destructor can
    // put it back. A null lister leaves the category without devices.
    explicit OtherCompressors(dshow::DeviceCategoryLister lister)
        : m_previous(dshow::RegisterDeviceCategory(CLSID_CAcmCoClassManager, lister))
    {
    }
    // The registration is global, so it has to be undone on every way out of a test, or later
    // tests would list the wrong compressors. Two such objects alive together must end in reverse
    // order.
    ~OtherCompressors() { dshow::RegisterDeviceCategory(CLSID_CAcmCoClassManager, m_previous); }

private:
    dshow::DeviceCategoryLister m_previous;
};

// One compressor without a friendly name, one that is not in the system.
std::vector<ComPtr<IMoniker>> NamelessAndUnknown()
{
    // Binding fails, so these monikers can be listed by their properties but no filter can be made
    // from them.
    auto unbound = [](REFIID, void**) { return E_NOTIMPL; };
    return {ComPtr<IMoniker>::Adopt(new CDeviceMoniker({{u"Description", u"no name"}}, unbound)),
            ComPtr<IMoniker>::Adopt(
                new CDeviceMoniker({{u"FriendlyName", u"Gone Codec"}, {u"Description", u"gone"}}, unbound))};
}

TEST_F(AudioCodecTest, CompressorsWithoutANameAreLeftOutAndANameNoneHasIsNotSelected)
{
    CDSLibAudioCodec codec(nullptr, nullptr, &graph, &graph.GetLog(), 0);
    LONG count = 0;
    {
        // The replacement lasts only for this block. The codec reads the list inside it and keeps
        // that list afterwards.
        OtherCompressors others(&NamelessAndUnknown);
        ASSERT_EQ(codec.GetCount(&count), S_OK);
        // Three built-in encoders and one compressor: the moniker without a friendly name is
        // dropped, which puts the other one at index 3.
        ASSERT_EQ(count, 4);
        AudioCodecInfo info;
        ASSERT_EQ(codec.GetCodec(3, &info), S_OK);
        EXPECT_EQ(std::u16string(info.name), u"Gone Codec");
        EXPECT_EQ(std::u16string(info.description), u"gone");
        EXPECT_EQ(info.kind, 0);
    }
    // The system's own compressors have no such name.
    EXPECT_EQ(codec.Select(3), E_FAIL);
    LONG selected = 0;
    codec.GetSelected(&selected);
    EXPECT_EQ(selected, -1);
    EXPECT_TRUE(GraphFilters().empty());

    OtherCompressors none(nullptr);
    // With no compressor in the system the answer is S_FALSE, still a success, and the built-in
    // encoders remain in the list.
    EXPECT_EQ(codec.Enumerate(), S_FALSE);
    codec.GetCount(&count);
    EXPECT_EQ(count, 3);
}

struct CompressorFormat {
    const char16_t* name;
    WORD tag;
    DWORD rate;
    WORD channels;
    DWORD bytesPerSecond; // within 2%
};

TEST_F(AudioCodecTest, TheFormatSelectorListsTheFormatsOfASelectedCompressor)
{
    // The rates are in bytes: 16000 a second for MP3 is 128 kbit/s, and 11025 for IMA ADPCM is 4
    // bits for each of 22050 samples.
    const CompressorFormat expected[] = {
        {u"MPEG Layer-3", 0x0055, 44100, 2, 16000}, {u"IMA ADPCM", 0x0011, 22050, 1, 11025},
        {u"CCITT A-Law", 0x0006, 8000, 1, 8000},    {u"AC-3", 0x2000, 48000, 2, 24000},
    };
    CDSLibAudioCodec codec(nullptr, nullptr, &graph, &graph.GetLog(), 0);
    for (const CompressorFormat& e : expected) {
        SCOPED_TRACE(ToNarrowText(e.name));
        // No round takes the former compressor out first; selecting another index replaces it.
        ASSERT_EQ(codec.Select(SystemCodecIndex(codec, e.name)), S_OK);
        ComPtr<IBaseFilter> filter;
        EXPECT_EQ(graph.GetFilterGraph()->FindFilterByName(e.name, filter.Put()), S_OK);
        // The format selector belongs to the codec selector and follows the output pin of the
        // current encoder, so only its list has to be refreshed after a selection.
        CDSLibAudioFormatSelector& formats = codec.GetFormatSelector();
        ASSERT_EQ(formats.Refresh(), S_OK);
        LONG count = 0;
        ASSERT_EQ(formats.GetCount(&count), S_OK);
        bool found = false;
        for (LONG i = 0; i < count; ++i) {
            WAVEFORMATEX format{};
            ASSERT_EQ(formats.GetFormat(i, &format), S_OK);
            // Each offered format must have the compressor's tag, whereas the rate and the
            // channels have to match in just one of them.
            EXPECT_EQ(format.wFormatTag, e.tag);
            // The tolerance is a fiftieth of the expected rate, 320 bytes for 16000. Block codecs
            // such as ADPCM need it, because their block headers put the average slightly above
            // the nominal rate.
            found = found || (format.nSamplesPerSec == e.rate && format.nChannels == e.channels &&
                              std::abs(double(format.nAvgBytesPerSec) - e.bytesPerSecond) <= e.bytesPerSecond / 50.0);
        }
        EXPECT_TRUE(found) << e.rate << " Hz, " << e.channels << " channels, " << e.bytesPerSecond << " bytes/s";
    }
}

TEST_F(AudioCodecTest, SelectInsertsAndRemovesTheEncoder)
{
    CDSLibAudioCodec codec(nullptr, nullptr, &graph, &graph.GetLog(), 0);
    LONG count = 0;
    codec.GetCount(&count);
    // The count is the first index out of range.
    EXPECT_EQ(codec.Select(count), E_INVALIDARG);

    ASSERT_EQ(codec.Select(1), S_OK);
    ASSERT_EQ(GraphFilters().size(), 1u);
    IBaseFilter* encoder = codec.GetCodecFilter();
    ASSERT_NE(encoder, nullptr);
    EXPECT_EQ(GraphFilters()[0].Get(), encoder);
    // The filter is known in the graph by the name it has in the codec list. QueryFilterInfo also
    // returns a counted reference to the graph, which has to be released here.
    FILTER_INFO info{};
    encoder->QueryFilterInfo(&info);
    EXPECT_EQ(std::u16string(info.achName), u"Lame Mp3 Encoder");
    SafeRelease(info.pGraph);
    // The settings object is made to suit the encoder: for the MP3 encoder it is the adapter of
    // that encoder's own settings.
    EXPECT_NE(dynamic_cast<CDSLibAudioLameMp3Settings*>(codec.GetSettings()), nullptr);
    EXPECT_NE(codec.GetFormatSelector().GetPin(), nullptr) << "the encoder's output pin";

    // The selected index again changes nothing.
    EXPECT_EQ(codec.Select(1), S_OK);
    // The same pointer shows that the filter was not taken out and made anew, which would have
    // lost its settings and connections.
    EXPECT_EQ(codec.GetCodecFilter(), encoder);
    EXPECT_EQ(GraphFilters().size(), 1u);

    // Index -1 takes the encoder out, and with it the settings and the format selector's pin.
    EXPECT_EQ(codec.Select(-1), S_OK);
    EXPECT_TRUE(GraphFilters().empty());
    EXPECT_EQ(codec.GetCodecFilter(), nullptr);
    EXPECT_EQ(codec.GetSettings(), nullptr);
    EXPECT_EQ(codec.GetFormatSelector().GetPin(), nullptr);
}

TEST_F(AudioCodecTest, AnEncoderThatCannotBeMadeIsNotSelected)
{
    CDSLibAudioCodec codec(nullptr, nullptr, &graph, &graph.GetLog(), 0);
    LONG count = 0;
    codec.GetCount(&count);
    // The MPEG-1 audio encoder is not among the program's filters.
    EXPECT_TRUE(FAILED(codec.Select(2)));
    LONG selected = 0;
    codec.GetSelected(&selected);
    EXPECT_EQ(selected, -1);
    EXPECT_TRUE(GraphFilters().empty());
}

TEST_F(AudioCodecTest, InterfacesOfTheSelector)
{
    CDSLibAudioCodec codec(nullptr, nullptr, &graph, &graph.GetLog(), 0);
    void* out = nullptr;
    EXPECT_EQ(codec.NonDelegatingQueryInterface(IID_IDSLibAudioCodecSelector, &out), S_OK);
    // The pointer has to be that of the right base class or member, so the addresses are compared
    // and not only the results.
    EXPECT_EQ(out, static_cast<IDSLibAudioCodecSelector*>(&codec));
    EXPECT_EQ(codec.NonDelegatingQueryInterface(IID_IDSLibAudioFormatSelector, &out), S_OK);
    EXPECT_EQ(out, static_cast<IDSLibAudioFormatSelector*>(&codec.GetFormatSelector()));
    EXPECT_EQ(codec.NonDelegatingQueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(codec.NonDelegatingQueryInterface(IID_IBaseFilter, &out), E_NOINTERFACE);
    EXPECT_EQ(codec.NonDelegatingQueryInterface(IID_IUnknown, nullptr), E_POINTER);
    // Through the format selector's face the owner answers.
    IDSLibAudioFormatSelector* formats = &codec.GetFormatSelector();
    EXPECT_EQ(formats->QueryInterface(IID_IDSLibAudioCodecSelector, &out), S_OK);
}

// The encoder selected between the parser of a WAV file and the writer.
class AudioCodecBetweenPins : public ::testing::Test {
protected:
    static void SetUpTestSuite() { mp3chain::UseProgramFilters(); }

    // The tone as the codec writes it, the parser's output and the writer
    // (in the container) known to the selector as the pins to go between.
    void Prepare(const std::string& codec, int rate, int channels, REFGUID container, const std::string& out)
    {
        // Only the chain is built here. A test still has to pass the parser's output and the
        // writer's input to SetConnection before it selects an encoder.
        wav = mp3chain::MakeTone(dir.file("tone.wav"), 1.0, rate, channels, codec);
        written = dir.file(out);
        ASSERT_EQ(chain.AddSource(wav), S_OK);
        ASSERT_EQ(chain.AddWriter(written, container), S_OK);
    }
    bool HasFilter(const char16_t* name)
    {
        ComPtr<IBaseFilter> filter;
        return SUCCEEDED(chain.graph.GetFilterGraph()->FindFilterByName(name, filter.Put()));
    }
    // The filter the output pin feeds.
    static ComPtr<IBaseFilter> FedBy(IBaseFilter* filter)
    {
        // The way goes from the filter's first output pin to the pin connected to it and on to
        // that pin's filter. QueryPinInfo returns the filter with a counted reference, which Adopt
        // takes over. A missing pin or connection gives an empty pointer, so a comparison fails
        // instead of crashing.
        ComPtr<IPin> output, peer;
        PIN_INFO info{};
        if (FAILED(GetOutputPin(filter, 0, output.Put())) || FAILED(output->ConnectedTo(peer.Put())) ||
            FAILED(peer->QueryPinInfo(&info)))
            return {};
        return ComPtr<IBaseFilter>::Adopt(info.pFilter);
    }
    // The parser's output straight into a new test renderer.
    HRESULT ConnectTestRenderer()
    {
        HRESULT hr = AddFilterToGraph(chain.Builder(), renderer.Put(), CLSID_VxTestRenderer, u"Test Renderer");
        if (SUCCEEDED(hr))
            hr = GetInputPin(renderer.Get(), 0, rendererIn.Put());
        // ConnectDirect puts no filter in between, so the two pins are really each other's peers,
        // which is the state the restoring tests compare with.
        return SUCCEEDED(hr) ? chain.Builder()->ConnectDirect(chain.pcm.Get(), rendererIn.Get(), nullptr) : hr;
    }
    LONG LameIndex(CDSLibAudioCodec& codec)
    {
        LONG count = 0;
        codec.GetCount(&count);
        for (LONG i = 0; i < count; ++i) {
            AudioCodecInfo info;
            // A built-in encoder has a class id in the list, so the search does not depend on its
            // name or place. The result is -1 when it is missing.
            if (codec.GetCodec(i, &info) == S_OK && info.clsid == CLSID_VxMp3Encoder)
                return i;
        }
        return -1;
    }

    // Members are destroyed in reverse order: the renderer's references go first, then the chain,
    // and the folder with the files they use goes last.
    TempDir dir;
    std::string wav, written;
    mp3chain::Mp3Chain chain;
    ComPtr<IBaseFilter> renderer;
    ComPtr<IPin> rendererIn;
};

TEST_F(AudioCodecBetweenPins, WritesAtTheBitRateItWasGiven)
{
    Prepare("pcm_s16le", 44100, 2, kOutputFormatMp3, "tone.mp3");
    CDSLibAudioCodec codec(nullptr, nullptr, &chain.graph, &chain.graph.GetLog(), 0);
    DSLibWriterAudioSettings settings;
    // The settings belong to the selected encoder, so reading and writing them is refused until
    // there is one.
    EXPECT_EQ(codec.GetAudioSettings(&settings), E_ACCESSDENIED) << "no encoder yet";
    EXPECT_EQ(codec.SetAudioSettings(&settings), E_ACCESSDENIED);
    // The delay is not supported, but the output is still set to 0, so a caller who ignores the
    // result does not use an undefined value.
    LONGLONG delay = -1;
    EXPECT_EQ(codec.GetAudioDelay(&delay), E_NOTIMPL);
    EXPECT_EQ(delay, 0);

    // The pins between which the encoder goes have to be known before Select, which makes the
    // connections. The null type means that there is no saved connection.
    ASSERT_EQ(codec.SetConnection(chain.pcm.Get(), chain.writerIn.Get(), nullptr), S_OK);
    const LONG lame = LameIndex(codec);
    ASSERT_EQ(codec.Select(lame), S_OK);
    EXPECT_FALSE(HasFilter(u"AudioTransformer")) << "16-bit PCM goes straight in";
    EXPECT_EQ(FedBy(codec.GetCodecFilter()).Get(), chain.writer.Get());
    EXPECT_EQ(codec.GetAudioSettings(nullptr), E_POINTER);

    // Without a saved connection the record has no format.
    ASSERT_EQ(codec.GetAudioSettings(&settings), S_OK);
    EXPECT_EQ(settings.size, 44u);
    EXPECT_EQ(settings.version, 1u);
    EXPECT_EQ(settings.bitRate, 128);
    EXPECT_EQ(settings.channels, 2);
    EXPECT_EQ(settings.format.wFormatTag, 0);
    EXPECT_EQ(settings.sampleRate, 0);
    EXPECT_FLOAT_EQ(settings.quality, 1.0F);

    // The refused 191 comes after the accepted 192 and must not disturb it: the finished file
    // shows 192000 bits a second.
    settings.bitRate = 192;
    ASSERT_EQ(codec.SetAudioSettings(&settings), S_OK);
    settings.bitRate = 191;
    EXPECT_TRUE(FAILED(codec.SetAudioSettings(&settings))) << "no such MP3 bit rate";
    ASSERT_EQ(chain.RunToEnd(), S_OK);
    EXPECT_EQ(mp3chain::Probe(written, "stream=codec_name"), "mp3");
    EXPECT_EQ(mp3chain::Probe(written, "stream=bit_rate"), "192000");
    EXPECT_EQ(mp3chain::Probe(written, "stream=channels"), "2");
    // The zero put in front lets std::stod cope with an empty answer from ffprobe: it reads 0 and
    // the check fails, where an empty string would throw. A normal answer keeps its value, as
    // 01.02 is still 1.02.
    EXPECT_NEAR(std::stod("0" + mp3chain::Probe(written, "format=duration")), 1.0, 0.1);
}

TEST_F(AudioCodecBetweenPins, ASystemCompressorWritesWhatAPeerReads)
{
    wav = dir.file("tone.wav");
    // The source is mono at 22050 Hz and two seconds long, so the checks on the written file show
    // that the compressor kept the source's rate and channels.
    CommandOutput("sox -n -r 22050 -c 1 -b 16 '" + wav + "' synth 2 sine 440 2>&1");
    written = dir.file("tone.mp3");
    ASSERT_EQ(chain.AddSource(wav), S_OK);
    ASSERT_EQ(chain.AddWriter(written, kOutputFormatMp3), S_OK);
    CDSLibAudioCodec codec(nullptr, nullptr, &chain.graph, &chain.graph.GetLog(), 0);
    ASSERT_EQ(codec.SetConnection(chain.pcm.Get(), chain.writerIn.Get(), nullptr), S_OK);
    ASSERT_EQ(codec.Select(SystemCodecIndex(codec, u"MPEG Layer-3")), S_OK);
    EXPECT_FALSE(HasFilter(u"AudioTransformer"));
    // The chain is checked link by link, from parser to compressor to writer, with nothing in
    // between.
    EXPECT_EQ(FedBy(chain.parser.Get()).Get(), codec.GetCodecFilter());
    EXPECT_EQ(FedBy(codec.GetCodecFilter()).Get(), chain.writer.Get());
    EXPECT_EQ(codec.GetSettings(), nullptr) << "no settings adapter for a system compressor";
    ASSERT_EQ(chain.RunToEnd(), S_OK);
    EXPECT_EQ(mp3chain::Probe(written, "stream=codec_name"), "mp3");
    EXPECT_EQ(mp3chain::Probe(written, "stream=sample_rate"), "22050");
    EXPECT_EQ(mp3chain::Probe(written, "stream=channels"), "1");
    EXPECT_NEAR(std::stod("0" + mp3chain::Probe(written, "format=duration")), 2.0, 0.1);
}

TEST_F(AudioCodecBetweenPins, AnAudioTransformerDecodesWhatTheEncoderCannotTake)
{
    Prepare("pcm_alaw", 44100, 2, kOutputFormatMp3, "alaw.mp3");
    CDSLibAudioCodec codec(nullptr, nullptr, &chain.graph, &chain.graph.GetLog(), 0);
    // The saved type of a connection the pins do not have: the parser's own.
    CMediaType offered;
    ComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(chain.pcm->EnumMediaTypes(types.Put()), S_OK);
    AM_MEDIA_TYPE* first = nullptr;
    ASSERT_EQ(types->Next(1, &first, nullptr), S_OK);
    // The assignment makes a copy with its own format block, so the enumerator's allocation can be
    // freed at once and the copy used afterwards.
    offered = *first;
    DeleteMediaType(first);
    ASSERT_EQ(codec.SetConnection(chain.pcm.Get(), chain.writerIn.Get(), &offered), S_OK);
    ASSERT_EQ(codec.Select(LameIndex(codec)), S_OK);
    // The encoder takes PCM and not A-law, so the selector puts the transformer before it to
    // decode.
    ASSERT_TRUE(HasFilter(u"AudioTransformer"));
    ComPtr<IBaseFilter> transformer;
    chain.graph.GetFilterGraph()->FindFilterByName(u"AudioTransformer", transformer.Put());
    EXPECT_EQ(FedBy(transformer.Get()).Get(), codec.GetCodecFilter());

    DSLibWriterAudioSettings settings;
    ASSERT_EQ(codec.GetAudioSettings(&settings), S_OK);
    // The record describes the source's saved type and not the PCM that reaches the encoder behind
    // the transformer.
    EXPECT_EQ(settings.format.wFormatTag, 6) << "A-law, as the saved type says";
    EXPECT_EQ(settings.sampleRate, 44100);
    ASSERT_EQ(chain.RunToEnd(), S_OK);
    EXPECT_EQ(mp3chain::Probe(written, "stream=codec_name"), "mp3");
    EXPECT_NEAR(std::stod("0" + mp3chain::Probe(written, "format=duration")), 1.0, 0.1);

    // Taking the encoder out takes the transformer with it.
    EXPECT_EQ(codec.Select(-1), S_OK);
    EXPECT_FALSE(HasFilter(u"AudioTransformer"));
    EXPECT_FALSE(HasFilter(u"Lame Mp3 Encoder"));
}

TEST_F(AudioCodecBetweenPins, AFailedInsertionRestoresTheDirectConnection)
{
    // 8-bit PCM, which neither the encoder nor the transformer takes, into
    // the test renderer, which takes everything.
    wav = mp3chain::MakeTone(dir.file("tone.wav"), 1.0, 44100, 2, "pcm_u8");
    ASSERT_EQ(chain.AddSource(wav), S_OK);
    // The pins are connected before the selector learns of them, so there is a direct connection
    // for Select to break and then restore.
    ASSERT_EQ(ConnectTestRenderer(), S_OK);
    ComPtr<IPin> peer;
    CDSLibAudioCodec codec(nullptr, nullptr, &chain.graph, &chain.graph.GetLog(), 0);
    ASSERT_EQ(codec.SetConnection(chain.pcm.Get(), rendererIn.Get(), nullptr), S_OK);

    // Both ways in fail, directly and through the transformer. Every filter added on the way has
    // to be out of the graph again, and no index may stay selected.
    EXPECT_TRUE(FAILED(codec.Select(LameIndex(codec))));
    LONG selected = 0;
    codec.GetSelected(&selected);
    EXPECT_EQ(selected, -1);
    EXPECT_EQ(codec.GetCodecFilter(), nullptr);
    EXPECT_FALSE(HasFilter(u"AudioTransformer"));
    EXPECT_FALSE(HasFilter(u"Lame Mp3 Encoder"));
    ASSERT_EQ(chain.pcm->ConnectedTo(peer.Put()), S_OK);
    EXPECT_EQ(peer.Get(), rendererIn.Get());
    AM_MEDIA_TYPE type{};
    ASSERT_EQ(chain.pcm->ConnectionMediaType(&type), S_OK);
    // The restored connection has to carry the original 8-bit type, not just join the same two
    // pins.
    EXPECT_EQ(reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat)->wBitsPerSample, 8);
    // The structure lies on the stack, so only the format block in it is freed. DeleteMediaType,
    // used above on an enumerated type, would free the structure as well.
    FreeMediaType(type);
}

TEST_F(AudioCodecBetweenPins, AnOutputThatCannotGoOnRestoresTheDirectConnection)
{
    // The encoder takes the PCM, but the test renderer, restricted to that
    // PCM, refuses its MP3 and intelligent connection has nothing to try.
    wav = mp3chain::MakeTone(dir.file("tone.wav"), 1.0, 44100, 2);
    ASSERT_EQ(chain.AddSource(wav), S_OK);
    ASSERT_EQ(ConnectTestRenderer(), S_OK);
    ComPtr<IPin> peer;
    CMediaType pcm;
    // The type in use on the direct connection is taken as the only one the renderer will accept,
    // so the restored connection is possible while one with MP3 is not.
    ASSERT_EQ(chain.pcm->ConnectionMediaType(&pcm), S_OK);
    ComPtr<IVxTestRenderer> restriction;
    ASSERT_EQ(renderer->QueryInterface(IID_IVxTestRenderer, restriction.PutVoid()), S_OK);
    restriction->SetAcceptedType(&pcm);
    CDSLibAudioCodec codec(nullptr, nullptr, &chain.graph, &chain.graph.GetLog(), 0);
    ASSERT_EQ(codec.SetConnection(chain.pcm.Get(), rendererIn.Get(), nullptr), S_OK);

    // The candidates are shared by the whole program. The result is kept in a variable and the
    // stock list put back before any assertion, because a failing one would leave the test with
    // the empty list in force.
    dshow::SetConnectCandidates({});
    const HRESULT hr = codec.Select(LameIndex(codec));
    dshow::SetConnectCandidates(dshow::StockConnectCandidates());
    EXPECT_TRUE(FAILED(hr));
    EXPECT_EQ(codec.GetCodecFilter(), nullptr);
    EXPECT_FALSE(HasFilter(u"Lame Mp3 Encoder"));
    ASSERT_EQ(chain.pcm->ConnectedTo(peer.Put()), S_OK);
    EXPECT_EQ(peer.Get(), rendererIn.Get());
    // Each pin is asked for its peer, since a half-restored connection could look right from one
    // side only.
    ASSERT_EQ(rendererIn->ConnectedTo(peer.Put()), S_OK);
    EXPECT_EQ(peer.Get(), chain.pcm.Get());
}

TEST_F(AudioCodecBetweenPins, ASkewFilterFollowsTheEncoder)
{
    Prepare("pcm_s16le", 44100, 2, kOutputFormatMp3, "skewed.mp3");
    CDSLibAudioCodec codec(nullptr, nullptr, &chain.graph, &chain.graph.GetLog(), 0);
    // The skew is set before Select, which is the call that builds the chain. It is in units of
    // 100 ns, so 2500000 is a quarter of a second.
    codec.SetSkew(true, 2500000);
    ASSERT_EQ(codec.SetConnection(chain.pcm.Get(), chain.writerIn.Get(), nullptr), S_OK);
    ASSERT_EQ(codec.Select(LameIndex(codec)), S_OK);
    ComPtr<IBaseFilter> skew;
    ASSERT_EQ(chain.graph.GetFilterGraph()->FindFilterByName(u"AudioSkew", skew.Put()), S_OK);
    // The skew filter sits behind the encoder and shifts the encoded stream on its way to the
    // writer.
    EXPECT_EQ(FedBy(codec.GetCodecFilter()).Get(), skew.Get());
    EXPECT_EQ(FedBy(skew.Get()).Get(), chain.writer.Get());
    ComPtr<IVxAudioStreamShift> shift;
    ASSERT_EQ(skew->QueryInterface(IID_IVxAudioStreamShift, shift.PutVoid()), S_OK);
    REFERENCE_TIME value = 0;
    shift->GetShift(&value);
    EXPECT_EQ(value, 2500000);
    ASSERT_EQ(chain.RunToEnd(), S_OK);
    // The shift of 0.25 s is larger than the tolerance of 0.1 s, so this also shows that it does
    // not lengthen the written file.
    EXPECT_NEAR(std::stod("0" + mp3chain::Probe(written, "format=duration")), 1.0, 0.1);
}

} // namespace
