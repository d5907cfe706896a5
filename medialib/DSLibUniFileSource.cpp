/*
 * Turns a path into connected DirectShow filters and leaves the pins a renderer can attach to in
 * m_outputPins. Open picks a chain by the type found in m_mediaInfo after the base class's Open;
 * the chain's builder adds a reader or source, finds its stream pins and puts decoders behind
 * them. m_filterSet remembers what was added, so that ResetChain can take a half-built chain out
 * before another attempt. The helpers use m_graph without testing it, so each builder checks it
 * first, and Open holds m_lock from the reset to the result.
 */
#include "medialib/DSLibUniFileSource.h"

#include "medialib/DSLibGraph.h"
#include "medialib/DSLibGraphTools.h"
#include "medialib/DSLibMediaTypes.h"
#include "medialib/DSLibOutsideFilters.h"
#include "medialib/DSLibSourceType.h"
#include "platform/dshow/AsfReader.h"
#include "platform/dshow/DShowGuids.h"
#include "platform/dshow/DmoWrapper.h"
#include "platform/dshow/PinList.h"
#include "platform/dshow/StreamSubtype.h"
#include "platform/filters/FileSourceModules.h"

#include <initializer_list>

using dshow::MakeFourCC;

namespace {

// Goes to CreateDmoFilter with kWmvObject, as category and object, for the WMV codes in
// AddWindowsMediaVideo.
constexpr GUID kVideoDecoderCategory = {0x4A69B442, 0x28BE, 0x4991, {0x96, 0x9C, 0xB5, 0x00, 0xAD, 0xF5, 0xD8, 0xA8}};
constexpr CLSID kWmvObject = {0x82D353DF, 0x90BD, 0x4382, {0x8B, 0xC2, 0x3F, 0x61, 0x92, 0xB7, 0x6E, 0x34}};
constexpr CLSID kDivXDecoder = {0x78766964, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
// The error of an AVI step that the chain reports as -1.
constexpr HRESULT kChainFailure = HRESULT(-1);

// The tag is read only after IsTagSubtype has succeeded, so it needs no initial value. FourCCs
// compare as exact numbers, which makes "DVSD" and "dvsd" two different entries.
bool IsDvSubtype(REFGUID subtype)
{
    DWORD tag;
    return dshow::IsTagSubtype(subtype, &tag) &&
           InList(tag, {MakeFourCC("DVCS"), MakeFourCC("DVSD"), MakeFourCC("dvsd"), MakeFourCC("dvhd")});
}

// The FourCC of a subtype of that form, else the bitmap header's compression.
DWORD VideoCodeOf(const AM_MEDIA_TYPE& mt)
{
    DWORD tag;
    if (dshow::IsTagSubtype(mt.subtype, &tag))
        return tag;
    // A subtype that is not built from a FourCC leaves the bitmap header as the source of the
    // code; without a header the code is 0.
    const BITMAPINFOHEADER* bitmap = VideoBitmapOf(mt);
    return bitmap ? bitmap->biCompression : 0;
}

} // namespace

CDSLibUniFileSource::CDSLibUniFileSource(IUnknown* outer, const char* name, CDSLibGraph* graph)
    : CDSLibBaseFileSource(outer, name, graph)
{
}

CDSLibUniFileSource::~CDSLibUniFileSource()
{
    // The graph must still exist here, because ResetChain removes the filters from it. The owner
    // therefore has to destroy this source before its graph.
    CAutoLock lock(m_lock);
    ResetChain();
}

// Returns the object to the state before Open. Pins and splitter interfaces are released first,
// then the filters leave the graph, and last the set is emptied so that a later reset does not
// touch them again. Without a graph the set is only cleared.
void CDSLibUniFileSource::ResetChain()
{
    m_outputPins.ClearPins();
    m_sourcePins.ClearPins();
    m_content.Reset();
    m_streamSelect.Reset();
    if (m_graph && m_graph->GetFilterGraph())
        m_filterSet.RemoveAllFrom(m_graph->GetFilterGraph());
    m_filterSet.Clear();
}

// Tries the chain made for the type first and the generic one second. The first chain's error is
// dropped on purpose: it only means that the generic chain gets its turn.
HRESULT CDSLibUniFileSource::Open(const WCHAR* path, int reserved)
{
    if (!path)
        return E_POINTER;
    CAutoLock lock(m_lock);
    // The earlier file's filters leave before the base class opens the new path, so two chains
    // never share the graph.
    ResetChain();
    HRESULT hr = CDSLibBaseFileSource::Open(path, reserved);
    if (FAILED(hr))
        return hr;
    if (SUCCEEDED(BuildChainForType(m_mediaInfo.sourceType))) {
        m_loaded = true;
        return S_OK;
    }
    // The failed chain may have left a reader, splitter or decoder in the graph and pins in the
    // lists; the generic chain has to start without them.
    ResetChain();
    if (!m_graph || !m_graph->GetGraphBuilder())
        return E_POINTER;
    hr = BuildDecodeChain(m_path.c_str(), m_graph->GetGraphBuilder(), &m_outputPins, &m_filterSet);
    if (FAILED(hr)) {
        ResetChain();
        return hr;
    }
    m_loaded = true;
    return S_OK;
}

// An error from here is not final, since Open answers it with the generic chain. E_FAIL for a type
// without a branch uses the same route.
HRESULT CDSLibUniFileSource::BuildChainForType(REFGUID type)
{
    if (type == MEDIASUBTYPE_MPEG1System || type == MEDIASUBTYPE_MPEG1Video || type == MEDIASUBTYPE_MPEG1Audio ||
        type == MEDIASUBTYPE_MPEG1VideoCD) {
        // Only MPEG1Video gets a second try with the MPEG-2 filters. A failing MPEG1System file,
        // for example, returns its error at once.
        HRESULT hr = BuildMpegChain(false);
        if (FAILED(hr) && type == MEDIASUBTYPE_MPEG1Video) {
            ResetChain(); // the MPEG-1 filters leave before the second try
            hr = BuildMpegChain(true);
        }
        return hr;
    }
    if (type == MEDIASUBTYPE_MPEG2_PROGRAM || type == MEDIASUBTYPE_MPEG2_TRANSPORT || type == MEDIASUBTYPE_MPEG2_VIDEO)
        return BuildMpegChain(true);
    if (type == MEDIASUBTYPE_Avi)
        return BuildAviChain();
    if (IsWindowsMediaFileType(type))
        return BuildWindowsMediaChain();
    if (type == SOURCETYPE_MP4)
        return BuildMp4Chain();
    return E_FAIL;
}

// The pin is wrapped in a CDSLibCnPin before it enters the list; if the wrapping fails, the list
// is left as it was.
HRESULT CDSLibUniFileSource::Record(CDSLibCnManager* list, IPin* pin)
{
    CDSLibCnPin record;
    HRESULT hr = record.SetFromPin(pin, -1);
    return FAILED(hr) ? hr : list->AddPin(record);
}

// The filter enters m_filterSet only once the graph has accepted it, so ResetChain is not asked to
// remove a filter that never joined.
HRESULT CDSLibUniFileSource::AddInstance(IBaseFilter* filter, const WCHAR* name)
{
    HRESULT hr = m_graph->GetGraphBuilder()->AddFilter(filter, name);
    if (SUCCEEDED(hr))
        m_filterSet.Add(filter);
    return hr;
}

// ConnectDirect joins exactly these two pins, whereas the graph's Connect may insert filters
// between them. The output pin is requested only after the input is connected. On failure the
// filter stays in the graph, and removing it is left to the caller or ResetChain.
HRESULT CDSLibUniFileSource::ConnectDirectly(IPin* upstream, IBaseFilter* filter, const AM_MEDIA_TYPE* mt,
                                             IPin** output)
{
    ComPtr<IPin> input;
    HRESULT hr = GetInputPin(filter, 0, input.Put());
    if (SUCCEEDED(hr))
        hr = m_graph->GetGraphBuilder()->ConnectDirect(upstream, input.Get(), mt);
    if (SUCCEEDED(hr))
        hr = GetOutputPin(filter, 0, output);
    return hr;
}

HRESULT CDSLibUniFileSource::AddSelectedAfter(IPin* upstream, bool video, const WCHAR* name, IPin** output)
{
    IGraphBuilder* graph = m_graph->GetGraphBuilder();
    ComPtr<IBaseFilter> decoder;
    HRESULT hr = video ? SelectVideoDecoder(decoder.Put(), graph, upstream)
                       : SelectAudioDecoder(decoder.Put(), graph, upstream);
    if (FAILED(hr))
        return hr;
    // The selection can succeed and still hand back no decoder, so the pointer is tested apart
    // from the result.
    if (!decoder)
        return E_FAIL;
    if (FAILED(hr = AddInstance(decoder.Get(), name)))
        return hr;
    return ConnectAfter(upstream, decoder.Get(), output);
}

// Builds reader, splitter and decoders, with mpeg2 choosing the splitter and the video decoder.
// Audio is connected before video, yet its output is recorded last, so the video pin enters
// m_outputPins first.
HRESULT CDSLibUniFileSource::BuildMpegChain(bool mpeg2)
{
    if (!m_graph || !m_graph->GetGraphBuilder() || m_path.empty())
        return E_POINTER;
    ComPtr<IBaseFilter> reader, splitter;
    ComPtr<IPin> readerOut, splitterIn;
    HRESULT hr = AddReader(CLSID_AsyncReader, u"File Source", reader.Put(), readerOut.Put());
    if (SUCCEEDED(hr))
        hr = AddFilter(mpeg2 ? m_splitterClsid : CLSID_MPEG1Splitter,
                       mpeg2 ? m_splitterName.c_str() : u"MS MPEG1 Splitter", splitter.Put());
    // The assignment inside the condition keeps the error of GetInputPin in hr, so the test below
    // sees a failure of either step.
    if (SUCCEEDED(hr) && SUCCEEDED(hr = GetInputPin(splitter.Get(), 0, splitterIn.Put())))
        hr = m_graph->GetGraphBuilder()->Connect(readerOut.Get(), splitterIn.Get());
    if (FAILED(hr))
        return hr;
    // Both interfaces are optional: the results are ignored, and a splitter without them still
    // plays. ResetChain must release them, because they keep the splitter referenced.
    splitter->QueryInterface(IID_IAMMediaContent, m_content.PutVoid());
    splitter->QueryInterface(IID_IAMStreamSelect, m_streamSelect.PutVoid());
    // A missing stream is no error here; its pointer stays empty and the matching part below is
    // skipped.
    ComPtr<IPin> video, audio, audioOut;
    GetPinOfType(splitter.Get(), PINDIR_OUTPUT, 0, MEDIATYPE_Video, nullptr, video.Put());
    GetPinOfType(splitter.Get(), PINDIR_OUTPUT, 0, MEDIATYPE_Audio, nullptr, audio.Put());
    for (IPin* pin : {video.Get(), audio.Get()})
        if (pin)
            Record(&m_sourcePins, pin);
    if (audio) {
        ComPtr<IBaseFilter> decoder;
        hr = SelectAudioDecoder(decoder.Put(), m_graph->GetGraphBuilder(), audio.Get());
        if (SUCCEEDED(hr) && !decoder)
            hr = E_FAIL;
        ComPtr<IBaseFilter> wrapper;
        // With video present the selected decoder joins the graph and is connected. With audio
        // alone the selection must still succeed, but the ACM wrapper is the filter that is added
        // and connected.
        if (SUCCEEDED(hr))
            hr = video ? AddInstance(decoder.Get(), u"Audio Decoder")
                       : AddFilter(CLSID_ACMWrapper, u"MP3 AudioDec", wrapper.Put());
        if (SUCCEEDED(hr))
            hr = ConnectAfter(audio.Get(), video ? decoder.Get() : wrapper.Get(), audioOut.Put());
        if (FAILED(hr))
            return hr;
    }
    if (video) {
        ComPtr<IPin> videoOut;
        hr = AddAfter(video.Get(), mpeg2 ? CLSID_VxMpegVideoDecoder : CLSID_CMpegVideoCodec,
                      mpeg2 ? u"VX MPEG Video Decoder" : u"MS MPEG1 Decoder", videoOut.Put());
        if (SUCCEEDED(hr))
            hr = Record(&m_outputPins, videoOut.Get());
        if (FAILED(hr))
            return hr;
    }
    // The audio pin, when there is one, follows the video pin; a file with video alone ends with
    // S_OK here.
    return audioOut ? Record(&m_outputPins, audioOut.Get()) : S_OK;
}

// Walks the splitter's output pins for DV first, because DV decides where the streams are looked
// for. Without DV, the first video and audio pins of the splitter are taken.
HRESULT CDSLibUniFileSource::FindAviStreams(IBaseFilter* splitter, ComPtr<IPin>* video, ComPtr<IPin>* audio)
{
    int dvKind = 0; // 1 interleaved, 2 DV video
    ComPtr<IPin> dvPin;
    for (int i = 0;; ++i) {
        ComPtr<IPin> pin;
        HRESULT hr = GetOutputPin(splitter, i, pin.Put());
        // Failing to get a pin is how the loop ends: index 0 failing means there are no outputs
        // and is an error, while a later index just lies past the last pin.
        if (FAILED(hr)) {
            if (i == 0)
                return hr;
            break;
        }
        CMediaType first;
        // A pin that offers no first type cannot be judged, so it is passed over and does not end
        // the search.
        if (GetFirstMediaType(pin.Get(), &first) != S_OK)
            continue;
        // An interleaved pin gives 1, a video pin with subtype "dvsd" gives 2, and a video pin
        // with "MJPG" gives 0, so the walk goes on.
        dvKind = first.majortype == MEDIATYPE_Interleaved                         ? 1
                 : first.majortype == MEDIATYPE_Video && IsDvSubtype(first.subtype) ? 2
                                                                                     : 0;
        if (dvKind) {
            dvPin = pin;
            break;
        }
    }
    // Points at the filter whose pins carry separate streams: the AVI splitter, or the DV splitter
    // once interleaved data has to pass through it.
    IBaseFilter* streams = splitter;
    ComPtr<IBaseFilter> dvSplitter;
    if (dvKind == 1) {
        HRESULT hr = AddFilter(CLSID_DVSplitter, u"DV Splitter", dvSplitter.Put());
        ComPtr<IPin> input;
        if (SUCCEEDED(hr) && SUCCEEDED(hr = GetInputPin(dvSplitter.Get(), 0, input.Put())))
            hr = m_graph->GetGraphBuilder()->Connect(dvPin.Get(), input.Get());
        if (FAILED(hr))
            return hr;
        streams = dvSplitter.Get();
    }
    // DV video is already a plain video pin and is used as found. In the other cases video is
    // required, so an AVI with audio alone fails here and falls to the generic chain.
    if (dvKind == 2)
        *video = dvPin;
    else if (FAILED(GetPinOfType(streams, PINDIR_OUTPUT, 0, MEDIATYPE_Video, nullptr, video->Put())))
        return E_FAIL;
    // Audio is optional; the caller tests the pointer instead of a result.
    GetPinOfType(streams, PINDIR_OUTPUT, 0, MEDIATYPE_Audio, nullptr, audio->Put());
    return S_OK;
}

// Chooses by subtype and compression code, then connects with the pin's first type. AVIDec is the
// fallback twice: when no named decoder could be added, and when the one added refuses the
// connection.
HRESULT CDSLibUniFileSource::AddAviVideoDecoder(IPin* video, IPin** output)
{
    VideoHeader header{};
    GetVideoHeader(video, &header);
    DWORD code = header.bmiHeader.biCompression;
    CMediaType first;
    HRESULT hr = GetFirstMediaType(video, &first);
    if (hr != S_OK)
        return FAILED(hr) ? hr : E_FAIL;
    ComPtr<IBaseFilter> decoder;
    // DV is settled here alone: it goes through ConnectAfter, and a failure is returned without a
    // try with AVIDec.
    if (IsDvSubtype(first.subtype) || first.majortype == MEDIATYPE_Interleaved) {
        hr = AddFilter(CLSID_DVVideoCodec, u"DV Decoder", decoder.Put());
        return SUCCEEDED(hr) ? ConnectAfter(video, decoder.Get(), output) : hr;
    }
    DWORD tag = 0;
    // Both the subtype and the header must say "MJPG"; if only one does, the pin goes on to the
    // choices below.
    bool mjpeg = dshow::IsTagSubtype(first.subtype, &tag) && tag == MakeFourCC("MJPG") && code == MakeFourCC("MJPG");
    if (mjpeg)
        AddFilter(CLSID_MjpegDecompressor, u"AVI MJPEG Decoder", decoder.Put());
    // The FourCC tests select their branch with a result of 0. The DivX filter is tried only if
    // the Qorv4 filter could not be added, and the whole step is skipped when the Motion-JPEG
    // decoder is in place.
    if (!decoder && IsMpeg4Part2FourCC(code) == 0) {
        if (SUCCEEDED(AddFilter(CLSID_Qorv4VideoDecoder, u"Qorv4 Video Decoder", decoder.Put())))
            ConfigureQorv4Decoder(decoder.Get()); // the AVI chain ignores the settings' results
        else if (IsDivXFourCC(code) == 0)
            AddFilter(kDivXDecoder, u"DIVX VideoDecoder", decoder.Put());
    } else if (!decoder && IsMsMpeg4FourCC(code) == 0) {
        // The object is passed to decoder only after it has joined the graph. If creating or
        // adding it fails, decoder stays empty and AVIDec takes over below.
        ComPtr<IBaseFilter> object;
        if (SUCCEEDED(CreateMpeg4DmoDecoder(object.Put(), code)) &&
            SUCCEEDED(AddInstance(object.Get(), u"Microsoft Mpeg4 decoder")))
            decoder = object;
    }
    if (!decoder && FAILED(hr = AddFilter(CLSID_AVIDec, u"AVI VideoDec", decoder.Put())))
        return hr;
    if (SUCCEEDED(ConnectDirectly(video, decoder.Get(), &first, output)))
        return S_OK;
    // The refusing decoder leaves the graph and the set before its replacement arrives, otherwise
    // it would stay behind unconnected.
    m_filterSet.Remove(m_graph->GetFilterGraph(), decoder.Get());
    decoder.Reset();
    if (FAILED(hr = AddFilter(CLSID_AVIDec, u"AVI VideoDec", decoder.Put())))
        return hr;
    return ConnectDirectly(video, decoder.Get(), &first, output);
}

// Success with an empty output is a valid result: the file then plays its video alone. Errors are
// returned only for unreadable types, a malformed PCM format or a decoder that cannot be added.
HRESULT CDSLibUniFileSource::AddAviAudio(IPin* audio, ComPtr<IPin>* output)
{
    std::vector<CMediaType> offered;
    HRESULT hr = GetOfferedTypes(audio, &offered);
    if (FAILED(hr))
        return hr;
    // The whole list is searched, so PCM is found even when it is not the first type offered.
    for (const CMediaType& mt : offered) {
        if (mt.majortype != MEDIATYPE_Audio || mt.subtype != MEDIASUBTYPE_PCM || mt.formattype != FORMAT_WaveFormatEx)
            continue;
        if (!mt.pbFormat || mt.cbFormat < sizeof(WAVEFORMATEX))
            return kChainFailure;
        *output = audio; // PCM needs no decoder
        return S_OK;
    }
    ComPtr<IBaseFilter> decoder;
    IGraphBuilder* graph = m_graph->GetGraphBuilder();
    // No selected decoder is not an error here, unlike in AddSelectedAfter: the ACM wrapper takes
    // its place.
    if (SUCCEEDED(SelectAudioDecoder(decoder.Put(), graph, audio)) && decoder)
        hr = AddInstance(decoder.Get(), u"Audio Decoder");
    else
        hr = AddFilter(CLSID_ACMWrapper, u"AVI AudioDec", decoder.Put());
    if (FAILED(hr))
        return hr;
    if (FAILED(ConnectAfter(audio, decoder.Get(), output->Put()))) {
        m_filterSet.Remove(m_graph->GetFilterGraph(), decoder.Get()); // plays without audio
        output->Reset();
    }
    return S_OK;
}

HRESULT CDSLibUniFileSource::BuildAviChain()
{
    if (!m_graph || !m_graph->GetGraphBuilder() || m_path.empty())
        return E_POINTER;
    ComPtr<IBaseFilter> reader, splitter;
    HRESULT hr = AddFilter(CLSID_AsyncReader, u"File Source", reader.Put());
    if (FAILED(hr))
        return hr;
    ComPtr<IFileSourceFilter> load;
    if (FAILED(reader->QueryInterface(IID_IFileSourceFilter, load.PutVoid())))
        return kChainFailure;
    ComPtr<IPin> readerOut, splitterOut, video, audio, videoOut, audioOut;
    // The file is loaded before the output pin is requested and connected, so the splitter meets a
    // reader that already has its data.
    if (FAILED(hr = load->Load(m_path.c_str(), nullptr)) || FAILED(hr = GetOutputPin(reader.Get(), 0, readerOut.Put())))
        return hr;
    if (FAILED(hr = AddFilter(CLSID_AviSplitter, u"AVI Splitter", splitter.Put())))
        return hr;
    ComPtr<IPin> splitterIn;
    if (FAILED(hr = GetInputPin(splitter.Get(), 0, splitterIn.Put())) ||
        FAILED(hr = m_graph->GetGraphBuilder()->Connect(readerOut.Get(), splitterIn.Get())))
        return hr;
    // From here video is certain to be present, while audio may be empty.
    if (FAILED(hr = FindAviStreams(splitter.Get(), &video, &audio)))
        return hr;
    Record(&m_sourcePins, video.Get());
    if (FAILED(hr = AddAviVideoDecoder(video.Get(), videoOut.Put())))
        return hr;
    if (audio) {
        Record(&m_sourcePins, audio.Get());
        if (FAILED(hr = AddAviAudio(audio.Get(), &audioOut)))
            return hr;
    }
    if (!videoOut)
        return E_FAIL;
    Record(&m_outputPins, videoOut.Get());
    return audioOut ? Record(&m_outputPins, audioOut.Get()) : S_OK;
}

// Hands back either the pin itself or the output of a decoder; in both cases the caller owns one
// reference.
HRESULT CDSLibUniFileSource::AddWindowsMediaAudio(IPin* audio, IPin** output)
{
    WAVEFORMATEX wave{};
    HRESULT hr = GetWaveFormat(audio, &wave);
    if (hr != S_OK)
        return FAILED(hr) ? hr : E_FAIL;
    if (wave.wFormatTag == WAVE_FORMAT_PCM) {
        *output = audio;
        // The caller's ComPtr will release the pin, so returning the input pin as the output needs
        // a reference of its own.
        audio->AddRef();
        return S_OK;
    }
    // Tags 0x161, 0x162 and 0x163 use the Windows Media audio DMO; 0x160 or 0x164 goes to the
    // decoder selection instead.
    if (wave.wFormatTag < 0x161 || wave.wFormatTag > 0x163)
        return AddSelectedAfter(audio, false, u"Audio Decoder", output);
    ComPtr<IBaseFilter> decoder;
    if (FAILED(hr = CreateDmoFilter(decoder.Put(), CLSID_CWMADecMediaObject, DMOCATEGORY_AUDIO_DECODER)) ||
        FAILED(hr = AddInstance(decoder.Get(), u"WMF Audio Decoder")))
        return hr;
    return ConnectAfter(audio, decoder.Get(), output);
}

// Maps the video code to one decoder and connects it directly with the pin's first type. There is
// no second decoder to try here: an error ends the chain, and Open moves on to the generic one.
HRESULT CDSLibUniFileSource::AddWindowsMediaVideo(IPin* video, IPin** output)
{
    CMediaType first;
    HRESULT hr = GetFirstMediaType(video, &first);
    if (hr != S_OK)
        return FAILED(hr) ? hr : E_FAIL;
    DWORD code = VideoCodeOf(first);
    ComPtr<IBaseFilter> decoder;
    const WCHAR* name = u"WMF Video Decoder";
    if (InList(code, {MakeFourCC("MP43"), MakeFourCC("mp43"), MakeFourCC("MP42"), MakeFourCC("mp42"),
                      MakeFourCC("MPG4"), MakeFourCC("mpg4"), MakeFourCC("mmg4")})) {
        hr = CreateMpeg4DmoDecoder(decoder.Put(), code);
        name = u"Mpeg43 DMO Video Decoder";
    } else if (InList(code, {MakeFourCC("WMV1"), MakeFourCC("WMV2"), MakeFourCC("WMV3"), MakeFourCC("WMVP")})) {
        hr = CreateDmoFilter(decoder.Put(), kWmvObject, kVideoDecoderCategory);
    } else if (IsMpeg4Part2FourCC(code) == 0 || code == MakeFourCC("MP4S")) {
        if (!first.pbFormat)
            return E_POINTER;
        const BITMAPINFOHEADER* bitmap = VideoBitmapOf(first);
        if (!bitmap)
            return E_FAIL;
        // A BITMAPINFOHEADER has 40 bytes, so 58 means 18 bytes of extra data after it. Such a
        // stream gets the DMO decoder created for "MP4S", whatever its own code is.
        if (bitmap->biSize == 58) {
            hr = CreateMpeg4DmoDecoder(decoder.Put(), MakeFourCC("MP4S"));
        } else {
            ComPtr<IBaseFilter> qorv4;
            // The settings must succeed here, unlike in the AVI chain. AddFilter has already put
            // this filter in the graph, so it returns directly and bypasses AddInstance below.
            if (FAILED(hr = AddFilter(CLSID_Qorv4VideoDecoder, u"Qorv4 Video Decoder", qorv4.Put())) ||
                FAILED(hr = ConfigureQorv4Decoder(qorv4.Get())))
                return hr;
            return ConnectDirectly(video, qorv4.Get(), &first, output);
        }
    } else {
        return E_FAIL; // the generic decode chain takes over
    }
    if (FAILED(hr) || FAILED(hr = AddInstance(decoder.Get(), name)))
        return hr;
    return ConnectDirectly(video, decoder.Get(), &first, output);
}

HRESULT CDSLibUniFileSource::BuildWindowsMediaChain()
{
    if (!m_graph || !m_graph->GetGraphBuilder() || m_path.empty())
        return E_POINTER;
    ComPtr<IBaseFilter> reader;
    // AddReader hands out a pin that this chain does not need; the streams are found by major type
    // instead.
    ComPtr<IPin> unused;
    HRESULT hr = AddReader(CLSID_WMAsfReader, u"WMF Reader", reader.Put(), unused.Put());
    if (FAILED(hr))
        return hr;
    ComPtr<IPin> video, audio, videoOut, audioOut;
    GetPinOfType(reader.Get(), PINDIR_OUTPUT, 0, MEDIATYPE_Video, nullptr, video.Put());
    GetPinOfType(reader.Get(), PINDIR_OUTPUT, 0, MEDIATYPE_Audio, nullptr, audio.Put());
    for (IPin* pin : {video.Get(), audio.Get()})
        if (pin)
            Record(&m_sourcePins, pin);
    // Either stream may be missing, but one that is present must get its decoder, or the whole
    // chain fails.
    if (audio && FAILED(hr = AddWindowsMediaAudio(audio.Get(), audioOut.Put())))
        return hr;
    if (video && FAILED(hr = AddWindowsMediaVideo(video.Get(), videoOut.Put())))
        return hr;
    for (IPin* pin : {videoOut.Get(), audioOut.Get()})
        if (pin)
            Record(&m_outputPins, pin);
    return S_OK;
}

HRESULT CDSLibUniFileSource::BuildMp4Chain()
{
    if (!m_graph || !m_graph->GetGraphBuilder() || m_path.empty())
        return E_POINTER;
    ComPtr<IBaseFilter> source;
    ComPtr<IPin> unused;
    HRESULT hr = AddReader(CLSID_VxMp4Source, nullptr, source.Put(), unused.Put());
    if (FAILED(hr))
        return hr;
    ComPtr<IPin> video, audio, videoOut, audioOut;
    // Video is required, so an MP4 file with audio alone leaves here and gets the generic chain.
    if (FAILED(hr = GetPinOfType(source.Get(), PINDIR_OUTPUT, 0, MEDIATYPE_Video, nullptr, video.Put())))
        return hr;
    GetPinOfType(source.Get(), PINDIR_OUTPUT, 0, MEDIATYPE_Audio, nullptr, audio.Put());
    if (FAILED(hr = AddSelectedAfter(video.Get(), true, u"Video Decoder", videoOut.Put())))
        return hr;
    Record(&m_outputPins, videoOut.Get());
    if (audio) {
        // Audio may be absent, but once its pin exists a failing decoder fails the chain, even
        // though the video output is already recorded; ResetChain clears that record.
        if (FAILED(hr = AddSelectedAfter(audio.Get(), false, u"Audio Decoder", audioOut.Put())))
            return hr;
        Record(&m_outputPins, audioOut.Get());
    }
    return S_OK;
}
