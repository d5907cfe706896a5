// The audio-compressor category of the device enumerator and the filters
// its monikers make: the tone source's PCM encoded by each compressor, the
// stream put in a WAV file under the output's wave format and read back
// with ffprobe.
#include "GraphFixture.h"

#include "platform/dshow/DShowGuids.h"
#include "platform/dshow/DeviceEnumerator.h"
#include "platform/dshow/StreamSubtype.h"
#include "support/CommandOutput.h"
#include "support/PcmCollector.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

namespace {

// Keeps whatever audio it receives.
class CStreamCollector : public synthetic::CPcmCollector {
public:
    // Widens the base collector to any audio type, since the compressed formats are not PCM.
    HRESULT CheckMediaType(const CMediaType* mt) override
    {
        return mt->majortype == MEDIATYPE_Audio ? S_OK : S_FALSE;
    }
};

// The caller must pass a type whose format block is at least a WAVEFORMATEX; the reference is good
// as long as that block lives.
const WAVEFORMATEX& WaveOf(const AM_MEDIA_TYPE& mt)
{
    return *reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
}

// A WAV file of the wave format (with its extra bytes) and the data.
void WriteWave(const std::string& path, const AM_MEDIA_TYPE& mt, const std::string& data)
{
    std::ofstream out(path, std::ios::binary);
    // Writes the value's own four bytes, which are in RIFF order on a little-endian machine.
    auto number = [&out](std::size_t value) {
        const uint32_t le = uint32_t(value);
        out.write(reinterpret_cast<const char*>(&le), 4);
    };
    // The extra bytes lie right behind the structure and carry what a decoder needs for some
    // codecs. With a cbSize of 12 the chunk is 18 + 12 = 30 bytes.
    const std::size_t format = sizeof(WAVEFORMATEX) + WaveOf(mt).cbSize;
    out << "RIFF";
    // Counts what follows this field: the WAVE mark, the header and body of the format chunk, then
    // those of the data chunk.
    number(4 + 8 + format + 8 + data.size());
    out << "WAVEfmt ";
    number(format);
    out.write(reinterpret_cast<const char*>(mt.pbFormat), std::streamsize(format));
    out << "data";
    number(data.size());
    out << data;
}

// What ffprobe reads of the file: its codec, rate and channels, and its duration.
std::string Probe(const std::string& path)
{
    std::string out = CommandOutput("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels"
                                    " -show_entries format=duration -of csv=p=0 '" + path + "'");
    // The stream and the duration come on separate lines; joined by commas they read like
    // mp3,44100,2,1.0, with a comma at the end.
    std::replace(out.begin(), out.end(), '\n', ',');
    return out;
}

// The result of the bind or of the read goes to hr. The text is empty on failure and also for a
// value that is not a string, so callers that care must look at hr.
std::u16string ReadText(IMoniker* moniker, const char16_t* name, HRESULT* hr)
{
    ComPtr<IPropertyBag> bag;
    VARIANT value;
    *hr = moniker->BindToStorage(IID_IPropertyBag, bag.PutVoid());
    if (SUCCEEDED(*hr))
        *hr = bag->Read(name, &value);
    if (FAILED(*hr) || value.vt != VT_BSTR)
        return {};
    // The length comes from the string itself, and the copy is made before the original is freed.
    std::u16string text(value.bstrVal, SysStringLen(value.bstrVal));
    SysFreeString(value.bstrVal);
    return text;
}

class AudioCompressorTest : public GraphFixture {
protected:
    void SetUp() override
    {
        GraphFixture::SetUp();
        ComPtr<ICreateDevEnum> devices;
        ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                   devices.PutVoid()),
                  S_OK);
        ASSERT_EQ(devices->CreateClassEnumerator(CLSID_CAcmCoClassManager, compressors.Put(), 0), S_OK);
        ComPtr<IMediaFilter> filter;
        graph.As(IID_IMediaFilter, filter);
        // Without a clock the graph runs as fast as it can encode instead of taking the tone's
        // playing time.
        filter->SetSyncSource(nullptr);
    }

    // The filter of the compressor of that friendly name.
    ComPtr<IBaseFilter> Bind(const std::u16string& name)
    {
        // The enumerator is shared by the fixture and keeps its position, so each search starts
        // over. The result is null when no moniker has the name.
        compressors->Reset();
        ComPtr<IMoniker> moniker;
        ComPtr<IBaseFilter> filter;
        HRESULT hr;
        while (compressors->Next(1, moniker.Put(), nullptr) == S_OK)
            if (ReadText(moniker.Get(), u"FriendlyName", &hr) == name)
                moniker->BindToObject(IID_IBaseFilter, filter.PutVoid());
        return filter;
    }

    // The tone through the compressor into the collector, to its end.
    HRESULT Encode(IBaseFilter* compressor, DWORD rate, WORD channels)
    {
        synthetic::ToneSettings tone;
        tone.samplesPerSec = rate;
        tone.channels = channels;
        // A tenth of a second of 16-bit samples: 44100 stereo gives 4410 * 2 * 2 = 17640 bytes.
        // Dividing first keeps whole frames at 11025, where 1102 * 2 * 2 gives 4408.
        tone.bufferBytes = LONG(rate / 10 * channels * 2);
        auto* source = Add(new synthetic::CToneSource(tone), u"Tone");
        graph->AddFilter(compressor, u"Compressor");
        collector = Add(new CStreamCollector(), u"Collector");
        // The input goes first because the compressor's output formats depend on the rate and
        // channels it receives.
        HRESULT hr = graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), Pin(compressor, PINDIR_INPUT), nullptr);
        if (SUCCEEDED(hr))
            hr = graph->ConnectDirect(Pin(compressor, PINDIR_OUTPUT), Pin(collector, PINDIR_INPUT), nullptr);
        if (SUCCEEDED(hr))
            hr = control->Run();
        LONG code = 0;
        if (SUCCEEDED(hr))
            hr = events->WaitForCompletion(20000, &code);
        // A graph that ends with another event than completion, such as an abort, counts as a
        // failure too.
        return FAILED(hr) ? hr : code == EC_COMPLETE ? S_OK : E_FAIL;
    }

    void RemoveFilters()
    {
        // The filters are gathered before any is removed, because removing one changes the list
        // the enumerator is walking.
        std::vector<ComPtr<IBaseFilter>> filters;
        ComPtr<IEnumFilters> list;
        graph->EnumFilters(list.Put());
        IBaseFilter* filter = nullptr;
        while (list->Next(1, &filter, nullptr) == S_OK)
            filters.push_back(ComPtr<IBaseFilter>::Adopt(filter));
        for (const ComPtr<IBaseFilter>& f : filters)
            graph->RemoveFilter(f.Get());
    }

    ComPtr<IEnumMoniker> compressors;
    // Set anew by Encode. Its data must be read before RemoveFilters takes the filter out of the
    // graph.
    CStreamCollector* collector = nullptr;
};

TEST_F(AudioCompressorTest, TheCategoryNamesAndDescribesEachEncoder)
{
    std::vector<std::u16string> names;
    ComPtr<IMoniker> moniker;
    HRESULT hr;
    while (compressors->Next(1, moniker.Put(), nullptr) == S_OK) {
        names.push_back(ReadText(moniker.Get(), u"FriendlyName", &hr));
        EXPECT_EQ(hr, S_OK);
        EXPECT_FALSE(ReadText(moniker.Get(), u"Description", &hr).empty());
        ReadText(moniker.Get(), u"CLSID", &hr);
        // The bag knows the friendly name and the description but refuses other names such as this
        // one.
        EXPECT_EQ(hr, E_INVALIDARG);
        void* out = nullptr;
        EXPECT_EQ(moniker->BindToStorage(IID_IBaseFilter, &out), E_NOINTERFACE);
    }
    for (const char16_t* name : {u"MPEG Layer-3", u"ADPCM", u"IMA ADPCM", u"CCITT A-Law", u"CCITT u-Law"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << ToNarrowText(name);

    // The enumerator walks, skips, starts again and is cloned where it is.
    ASSERT_GE(names.size(), 3u);
    // From here the position matters: fetching two leaves it at 2, so the clone's next item is
    // names[2]. Reading from the clone does not move the original, and skipping the full count
    // from 2 runs past the end.
    compressors->Reset();
    IMoniker* two[2] = {};
    ULONG fetched = 0;
    ASSERT_EQ(compressors->Next(2, two, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(ReadText(two[1], u"FriendlyName", &hr), names[1]);
    two[0]->Release();
    two[1]->Release();
    ComPtr<IEnumMoniker> clone;
    ASSERT_EQ(compressors->Clone(clone.Put()), S_OK);
    ASSERT_EQ(clone->Next(1, moniker.Put(), nullptr), S_OK);
    EXPECT_EQ(ReadText(moniker.Get(), u"FriendlyName", &hr), names[2]);
    EXPECT_EQ(compressors->Skip(ULONG(names.size())), S_FALSE);
    EXPECT_EQ(compressors->Next(1, moniker.Put(), &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
}

TEST_F(AudioCompressorTest, TheOutputOffersTheFormatsOfTheInputsRateAndChannels)
{
    ComPtr<IBaseFilter> mp3 = Bind(u"MPEG Layer-3");
    ASSERT_TRUE(mp3);
    IPin* input = Pin(mp3.Get(), PINDIR_INPUT);
    IPin* output = Pin(mp3.Get(), PINDIR_OUTPUT);
    auto offered = [output] {
        std::vector<CMediaType> types;
        ComPtr<IEnumMediaTypes> list;
        output->EnumMediaTypes(list.Put());
        AM_MEDIA_TYPE* type = nullptr;
        while (list->Next(1, &type, nullptr) == S_OK) {
            // The type is copied before the enumerated one and its format block are freed.
            types.emplace_back(*type);
            DeleteMediaType(type);
        }
        return types;
    };
    // Taken while the input is unconnected, when nothing narrows the list yet.
    std::vector<CMediaType> all = offered();
    ASSERT_GT(all.size(), 14u) << "every usual rate, mono and stereo, at more than one bit rate";
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](const CMediaType& mt) {
        // 0x0055 is the wave format tag of MP3, and the subtype must be the one derived from that
        // tag.
        return WaveOf(mt).wFormatTag == 0x0055 && mt.subtype == dshow::SubtypeFromTag(0x0055);
    }));

    const CMediaType eightBits = MakePcmMediaType(2, 44100, 8), oddRate = MakePcmMediaType(2, 12345, 16),
                     mono = MakePcmMediaType(1, 22050, 16);
    // Refused for its sample size; the next one has 16 bits but a rate that MP3 does not have.
    EXPECT_EQ(input->QueryAccept(&eightBits), S_FALSE);
    EXPECT_EQ(input->QueryAccept(&oddRate), S_FALSE);
    EXPECT_EQ(input->QueryAccept(&mono), S_OK);

    auto* source = Add(new synthetic::CToneSource(), u"Tone");
    graph->AddFilter(mp3.Get(), u"Compressor");
    ASSERT_EQ(graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), input, nullptr), S_OK);
    std::vector<CMediaType> stereo = offered();
    ASSERT_FALSE(stereo.empty());
    // Connecting the 44100 Hz stereo tone cuts the list down to the bit rates for that input.
    EXPECT_LT(stereo.size(), all.size());
    for (const CMediaType& mt : stereo) {
        EXPECT_EQ(WaveOf(mt).nSamplesPerSec, 44100u);
        EXPECT_EQ(WaveOf(mt).nChannels, 2);
    }
    // The first format offered is the default: 128 kbit/s, which is 16000 bytes per second.
    EXPECT_EQ(WaveOf(stereo[0]).nAvgBytesPerSec, 128000u / 8);

    // A mono input under the stereo output's format does not run.
    collector = Add(new CStreamCollector(), u"Collector");
    ASSERT_EQ(graph->ConnectDirect(output, Pin(collector, PINDIR_INPUT), nullptr), S_OK);
    synthetic::ToneSettings monoTone;
    monoTone.channels = 1;
    auto* monoSource = Add(new synthetic::CToneSource(monoTone), u"Mono Tone");
    // Both ends have to be disconnected before the input can take another source. The output stays
    // connected, so its stereo format now disagrees with the mono input.
    graph->Disconnect(Pin(source, PINDIR_OUTPUT));
    graph->Disconnect(input);
    ASSERT_EQ(graph->ConnectDirect(Pin(monoSource, PINDIR_OUTPUT), input, nullptr), S_OK);
    graph->RemoveFilter(source);
    // The mismatch is found when the filters become active, so pausing is enough to see it.
    EXPECT_EQ(control->Pause(), VFW_E_TYPE_NOT_ACCEPTED);
}

struct Encoding {
    const char16_t* compressor;
    DWORD rate;
    WORD channels;
    const char* codec; // as ffprobe names it
};

TEST_F(AudioCompressorTest, EachCompressorWritesAStreamFfprobeReads)
{
    // Rates and channel counts differ because each codec has its own limits; GSM 6.10, for one, is
    // run at 8000 Hz mono.
    const Encoding encodings[] = {
        {u"MPEG Layer-3", 44100, 2, "mp3"},   {u"MPEG Layer-2", 48000, 2, "mp2"},
        {u"AC-3", 48000, 2, "ac3"},           {u"WMA Version 2", 44100, 2, "wmav2"},
        {u"ADPCM", 22050, 1, "adpcm_ms"},     {u"IMA ADPCM", 44100, 2, "adpcm_ima_wav"},
        {u"GSM 6.10", 8000, 1, "gsm_ms"},     {u"CCITT A-Law", 8000, 1, "pcm_alaw"},
        {u"CCITT u-Law", 11025, 2, "pcm_mulaw"},
    };
    TempDir dir;
    for (const Encoding& e : encodings) {
        SCOPED_TRACE(e.codec);
        ComPtr<IBaseFilter> compressor = Bind(e.compressor);
        if (!compressor) {
            // A missing encoder is reported and the loop goes on, so the others are still tested.
            ADD_FAILURE() << "not in the category";
            continue;
        }
        ASSERT_EQ(Encode(compressor.Get(), e.rate, e.channels), S_OK);
        CMediaType type;
        // The type has to be read while the pins are connected, as it is the header for the data
        // collected.
        ASSERT_EQ(Pin(compressor.Get(), PINDIR_OUTPUT)->ConnectionMediaType(&type), S_OK);
        control->Stop();
        const std::string file = dir.file(std::string(e.codec) + ".wav");
        WriteWave(file, type, collector->Data());
        // Empties the graph so that the next compressor starts without the filters of this one.
        RemoveFilters();
        const std::string read = Probe(file);
        const std::string stream = std::string(e.codec) + "," + std::to_string(e.rate) + "," +
                                   std::to_string(e.channels) + ",";
        ASSERT_EQ(read.substr(0, stream.size()), stream) << read;
        // What follows the prefix is the duration, and atof stops at its closing comma. The tone
        // lasts about a second; the tolerance leaves room for codecs that pad to whole blocks.
        EXPECT_NEAR(std::atof(read.c_str() + stream.size()), 1.0, 0.1) << read;
    }
}

} // namespace
