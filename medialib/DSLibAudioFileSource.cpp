/*
 * Opens an audio file and builds the filter chain that delivers it as PCM, while collecting its
 * format, duration and texts. Open lets the base class identify the file, clears the old
 * description and picks a chain by source type. Each chain fills m_streamInfo from its reader,
 * parser or splitter, then sets m_outputPin to a pin that already carries PCM or to the output of
 * an added decoder. Ogg files are the exception: they are only described through the media
 * detector and get no output pin.
 */
#include "medialib/DSLibAudioFileSource.h"

#include "medialib/DSLibGraph.h"
#include "medialib/DSLibGraphTools.h"
#include "medialib/DSLibMediaTypes.h"
#include "platform/com/ClassRegistry.h"
#include "platform/dshow/AsfReader.h"
#include "platform/dshow/DmoWrapper.h"
#include "platform/dshow/MediaDet.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/StockClasses.h"

#include <cstring>

namespace {

constexpr WORD kOggVorbisTag = 0x674F;
constexpr WORD kHeaderValueBytes = 2046;

bool IsWaveFamily(REFGUID type)
{
    return type == MEDIASUBTYPE_WAVE || type == MEDIASUBTYPE_AU || type == MEDIASUBTYPE_AIFF;
}

// The first offered layer-3 wave format, else the first audio wave format.
HRESULT FillMpegAudio(IPin* pin, AudioStreamInfo* info)
{
    std::vector<CMediaType> offered;
    HRESULT hr = GetOfferedTypes(pin, &offered);
    if (FAILED(hr))
        return hr;
    for (const CMediaType& mt : offered) {
        bool wave = mt.majortype == MEDIATYPE_Audio && mt.formattype == FORMAT_WaveFormatEx && mt.pbFormat &&
                    mt.cbFormat >= sizeof(WAVEFORMATEX);
        // A splitter can offer several types, and layer 3 is searched for first because
        // BuildMpegChain picks its decoder by this tag. The size check above makes the cast valid.
        if (wave && reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat)->wFormatTag == WAVE_FORMAT_MPEGLAYER3) {
            FillAudioFromWave(*reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat), info);
            return S_OK;
        }
    }
    return FillAudioStreamInfo(pin, info);
}

// The Vorbis block's fields: channels, rate, -, average bit rate.
void FillFromVorbisBlock(const AM_MEDIA_TYPE& mt, AudioStreamInfo* info)
{
    // Zeroed first, so a short block leaves the missing fields at 0: 8 bytes give channels and
    // rate only. The average is in bits, so 128000 becomes 16000 bytes per second.
    DWORD fields[4] = {};
    std::memcpy(fields, mt.pbFormat, std::min<std::size_t>(mt.cbFormat, sizeof(fields)));
    info->formatTag = kOggVorbisTag;
    info->channels = WORD(fields[0]);
    info->samplesPerSec = fields[1];
    info->avgBytesPerSec = fields[3] / 8;
    info->bitsPerSample = 16;
}

} // namespace

CDSLibAudioFileSource::CDSLibAudioFileSource(IUnknown* outer, const char* name, CDSLibGraph* graph)
    : CDSLibBaseFileSource(outer, name, graph)
{
    m_streamInfo.size = sizeof(m_streamInfo);
}

CDSLibAudioFileSource::~CDSLibAudioFileSource()
{
    m_outputPin.Reset();
}

HRESULT CDSLibAudioFileSource::Open(const WCHAR* path, int reserved)
{
    if (!path)
        return E_POINTER;
    CAutoLock lock(m_lock);
    // The old pin belongs to the previous chain, so it is let go before the base class opens the
    // new file.
    m_outputPin.Reset();
    HRESULT hr = CDSLibBaseFileSource::Open(path, reserved);
    if (FAILED(hr))
        return hr;
    m_content.Reset();
    // The zeroed format tag matters: the chain builders take 0 to mean that no audio format was
    // found.
    std::memset(&m_streamInfo, 0, sizeof(m_streamInfo));
    m_streamInfo.size = sizeof(m_streamInfo);
    for (WideString& text : m_contentTexts)
        text.clear();
    const GUID type = m_mediaInfo.sourceType;
    if (IsWaveFamily(type))
        hr = BuildWaveChain();
    else if (type == MEDIASUBTYPE_MPEG1Audio)
        hr = BuildMpegChain();
    else if (IsWindowsMediaFileType(type))
        hr = BuildWindowsMediaChain();
    else if (type == MEDIASUBTYPE_Ogg)
        return DescribeByDetector(); // only the detector describes Ogg; a file without audio fails
    else
        return E_FAIL;
    // The result is ignored, so a file whose length cannot be determined still opens.
    if (SUCCEEDED(hr))
        CompleteDurationAndFormat();
    return hr;
}

HRESULT CDSLibAudioFileSource::GetAudioStreamInfo(int index, AudioStreamInfo* info)
{
    if (!info)
        return E_POINTER;
    // Only one audio stream is described, so 0 is the only valid index. Before a successful Open
    // the record holds just its size.
    if (index != 0)
        return E_FAIL;
    *info = m_streamInfo;
    info->size = sizeof(AudioStreamInfo);
    return S_OK;
}

HRESULT CDSLibAudioFileSource::GetContent(ContentText which, BSTR* text)
{
    CAutoLock lock(m_lock);
    HRESULT hr = CDSLibBaseFileSource::GetContent(which, text);
    if (SUCCEEDED(hr))
        return hr;
    if (!text)
        return E_POINTER;
    // The texts read from a Windows Media header serve as a fallback when the base class has no
    // answer. The enumerator indexes the array directly, so it must lie within it.
    return CopyContentText(m_contentTexts[static_cast<std::size_t>(which)], text) == S_OK ? S_OK : E_NOTIMPL;
}

void CDSLibAudioFileSource::TakeContentInterface(IBaseFilter* filter)
{
    filter->QueryInterface(IID_IAMMediaContent, m_content.PutVoid());
}

HRESULT CDSLibAudioFileSource::BuildWaveChain()
{
    ComPtr<IBaseFilter> reader, parser;
    ComPtr<IPin> readerOut, parserOut;
    HRESULT hr = AddReader(CLSID_AsyncReader, u"Wave reader", reader.Put(), readerOut.Put());
    if (SUCCEEDED(hr))
        hr = AddFilter(CLSID_WaveParser, u"Wave parser", parser.Put());
    if (SUCCEEDED(hr))
        hr = ConnectAfter(readerOut.Get(), parser.Get(), parserOut.Put());
    if (FAILED(hr))
        return hr;
    TakeContentInterface(parser.Get());
    // The format has to be read before FinishChain, which decides from it whether a decoder is
    // needed.
    FillAudioStreamInfo(parserOut.Get(), &m_streamInfo);
    return FinishChain(parserOut.Get(), CLSID_ACMWrapper, u"ACM Wrapper");
}

HRESULT CDSLibAudioFileSource::BuildMpegChain()
{
    ComPtr<IBaseFilter> reader, splitter;
    ComPtr<IPin> readerOut, splitterOut;
    HRESULT hr = AddReader(CLSID_AsyncReader, u"Mpeg reader", reader.Put(), readerOut.Put());
    if (SUCCEEDED(hr))
        hr = AddFilter(CLSID_MPEG1Splitter, u"Mpeg Splitter", splitter.Put());
    if (SUCCEEDED(hr))
        hr = ConnectAfter(readerOut.Get(), splitter.Get(), splitterOut.Put());
    if (FAILED(hr))
        return hr;
    TakeContentInterface(splitter.Get());
    FillMpegAudio(splitterOut.Get(), &m_streamInfo);
    // Layer 3 gets its own decoder; any other tag, such as that of a layer 2 stream, goes to the
    // general MPEG audio decoder.
    bool layer3 = m_streamInfo.formatTag == WAVE_FORMAT_MPEGLAYER3;
    return FinishChain(splitterOut.Get(), layer3 ? CLSID_MP3Decoder : CLSID_MpegAudioDecoder,
                       layer3 ? u"MP3 Decoder" : u"MPeg1/2 Decoder");
}

// Ends a chain at PCM: an upstream pin that already gives PCM becomes the output itself, otherwise
// the decoder is added and its output is used. A tag of 0 fails, as there is nothing to decode.
HRESULT CDSLibAudioFileSource::FinishChain(IPin* upstream, REFCLSID decoder, const WCHAR* name)
{
    if (m_streamInfo.formatTag == 0)
        return E_FAIL;
    if (m_streamInfo.formatTag == WAVE_FORMAT_PCM) {
        m_outputPin = ComPtr<IPin>(upstream);
        return S_OK;
    }
    return AddAfter(upstream, decoder, name, m_outputPin.Put());
}

HRESULT CDSLibAudioFileSource::BuildWindowsMediaChain()
{
    ComPtr<IBaseFilter> reader;
    ComPtr<IPin> readerOut;
    HRESULT hr = AddReader(CLSID_WMAsfReader, u"WMAsfReader", reader.Put(), readerOut.Put());
    if (FAILED(hr))
        return hr;
    FillAudioStreamInfo(readerOut.Get(), &m_streamInfo);
    if (m_streamInfo.formatTag == 0)
        return E_FAIL;
    if (m_streamInfo.formatTag == WAVE_FORMAT_PCM) {
        m_outputPin = readerOut;
        return S_OK;
    }
    ComPtr<IBaseFilter> decoder;
    // The decoder is a media object and not a filter, so it enters the graph inside a wrapper
    // filter. It is recorded in m_filterSet only after the graph has accepted it.
    hr = CreateDmoFilter(decoder.Put(), CLSID_CWMADecMediaObject, DMOCATEGORY_AUDIO_DECODER);
    if (SUCCEEDED(hr))
        hr = m_graph->GetGraphBuilder()->AddFilter(decoder.Get(), u"WMF Audio Decoder");
    if (FAILED(hr))
        return hr;
    m_filterSet.Add(decoder.Get());
    if (FAILED(hr = ConnectAfter(readerOut.Get(), decoder.Get(), m_outputPin.Put())))
        return hr;
    ReadHeaderTexts(reader.Get());
    return S_OK;
}

void CDSLibAudioFileSource::ReadHeaderTexts(IBaseFilter* reader)
{
    ComPtr<IWMHeaderInfo> header;
    if (FAILED(reader->QueryInterface(IID_IWMHeaderInfo, header.PutVoid())))
        return;
    struct Attribute {
        const WCHAR* name;
        ContentText text;
    };
    for (const Attribute& a : {Attribute{u"Title", ContentText::Title}, Attribute{u"Author", ContentText::Author},
                               Attribute{u"Description", ContentText::Description},
                               Attribute{u"Rating", ContentText::Rating},
                               Attribute{u"Copyright", ContentText::Copyright},
                               Attribute{u"BannerImageURL", ContentText::MoreInfoBannerUrl}}) {
        // The buffer has 2046 / 2 + 1 = 1024 characters, but the reader is told of 2046 bytes
        // only, so the last character stays zero and the text is terminated.
        WCHAR value[kHeaderValueBytes / sizeof(WCHAR) + 1] = {};
        WORD stream = 0, length = kHeaderValueBytes;
        WMT_ATTR_DATATYPE type = WMT_TYPE_STRING;
        // An attribute that is absent, not a string or too long for the buffer is passed over, and
        // its text stays empty.
        if (SUCCEEDED(header->GetAttributeByName(&stream, a.name, &type, reinterpret_cast<BYTE*>(value), &length)) &&
            type == WMT_TYPE_STRING)
            m_contentTexts[static_cast<std::size_t>(a.text)] = WideString(value, WideLength(value));
    }
}

// Tries the sources of a duration in turn and takes the first that is above zero: seeking, media
// position, stop position, and last the detector, which can also replace the format fields.
HRESULT CDSLibAudioFileSource::CompleteDurationAndFormat()
{
    if (!m_graph)
        return E_POINTER;
    LONGLONG units = 0;
    IMediaSeeking* seeking = m_graph->GetSeeking();
    if (seeking && SUCCEEDED(seeking->GetDuration(&units)) && units > 0) {
        // Seeking counts in units of 100 ns, so 95000000 units become 9.5 seconds. The media
        // position below is already in seconds.
        m_streamInfo.duration = double(units) * 1e-7;
        return S_OK;
    }
    double seconds = 0;
    IMediaPosition* position = m_graph->GetMediaPosition();
    if (position && SUCCEEDED(position->get_Duration(&seconds)) && seconds > 0) {
        m_streamInfo.duration = seconds;
        return S_OK;
    }
    if (seeking && SUCCEEDED(seeking->GetStopPosition(&units)) && units > 0) {
        m_streamInfo.duration = double(units) * 1e-7;
        return S_OK;
    }
    return DescribeByDetector();
}

// Goes through all the streams the detector reports, so with several audio streams the later
// values overwrite the earlier ones. A file without an audio stream ends in E_FAIL.
HRESULT CDSLibAudioFileSource::DescribeByDetector()
{
    ComPtr<IMediaDet> detector;
    LONG streams = 0;
    HRESULT hr = dshow::OpenMediaDet(m_path, detector, &streams);
    if (FAILED(hr))
        return hr;
    bool seen = false;
    for (LONG i = 0; i < streams; ++i) {
        GUID major = GUID_NULL;
        if (FAILED(hr = detector->put_CurrentStream(i)) || FAILED(hr = detector->get_StreamType(&major)))
            return hr;
        if (major != MEDIATYPE_Audio)
            continue;
        seen = true;
        detector->get_StreamLength(&m_streamInfo.duration);
        AM_MEDIA_TYPE mt{};
        if (FAILED(hr = detector->get_StreamMediaType(&mt)))
            return hr;
        // An audio stream in neither format still counts as seen; its format fields are then left
        // as they were.
        if (mt.formattype == FORMAT_WaveFormatEx && mt.cbFormat >= sizeof(WAVEFORMATEX))
            FillAudioFromWave(*reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat), &m_streamInfo);
        else if (mt.formattype == FORMAT_VorbisFormat && mt.pbFormat)
            FillFromVorbisBlock(mt, &m_streamInfo);
        // The detector allocates the format block for the caller, so it is freed once its values
        // have been copied.
        FreeMediaType(mt);
    }
    return seen ? S_OK : E_FAIL;
}
