/*
 * Finds, creates and connects the filters that turn a media file into decoded streams, with small
 * helpers for pins, types and text. BuildDecodeChain drives the longest path: Analyse renders the
 * file in a graph of its own to learn the source filter and the parser's class, then BuildChain
 * sets up source, splitter and decoders in the caller's graph and records the pins that deliver
 * the streams. SelectVideoDecoder and SelectAudioDecoder map a pin's offered types to a class id
 * and end in a trial connection when none fits. Several functions use S_FALSE as an answer of its
 * own, so callers must tell it from S_OK.
 */
#include "medialib/DSLibGraphTools.h"

#include "medialib/DSLibCnManager.h"
#include "medialib/DSLibFilterSet.h"
#include "medialib/DSLibFiltersManager.h"
#include "medialib/DSLibGraph.h"
#include "medialib/DSLibMediaTypes.h"
#include "medialib/DSLibOutsideFilters.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/DmoWrapper.h"
#include "platform/dshow/PinList.h"
#include "platform/dshow/StreamSubtype.h"
#include "platform/filters/VxTestRenderer.h"
#include "platform/win/WideText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>

using dshow::MakeFourCC;

namespace {

// The video-decoder DMO category and the Microsoft MPEG-4 decoder DMOs.
constexpr GUID kDmoVideoDecoder = {0x4A69B442, 0x28BE, 0x4991, {0x96, 0x9C, 0xB5, 0x00, 0xAD, 0xF5, 0xD8, 0xA8}};
constexpr CLSID kMpeg4V2Dmo = {0xF371728A, 0x6052, 0x4D47, {0x82, 0x7C, 0xD0, 0x39, 0x33, 0x5D, 0xFE, 0x0A}};
constexpr CLSID kMpeg4SDmo = {0x2A11BAE2, 0xFE6E, 0x4249, {0x86, 0x4B, 0x9E, 0x9E, 0xD6, 0xE8, 0xDB, 0xC2}};
constexpr CLSID kMpeg4V3Dmo = {0xCBA9E78B, 0x49A3, 0x49EA, {0x93, 0xD4, 0x6B, 0xCB, 0xA8, 0xC4, 0xDE, 0x07}};

// Looks at the first field alone, so it also matches subtypes whose remaining bytes are not those
// of the wave-format form that TagOf insists on.
DWORD FirstFourBytes(REFGUID subtype)
{
    return subtype.Data1;
}

// The wave-format tag of a subtype of that form, else none.
std::optional<DWORD> TagOf(REFGUID subtype)
{
    DWORD tag;
    return dshow::IsTagSubtype(subtype, &tag) ? std::optional<DWORD>(tag) : std::nullopt;
}

HRESULT Create(CDSLibFiltersManager& manager, REFCLSID clsid, IBaseFilter** filter)
{
    return manager.CreateFilter(clsid, filter);
}

// The filter connected downstream of the pin.
ComPtr<IBaseFilter> DownstreamOf(IPin* pin)
{
    ComPtr<IPin> peer;
    if (FAILED(pin->ConnectedTo(peer.Put())))
        return {};
    return dshow::FilterOfPin(peer.Get());
}

// Has no result on purpose: a decoder without this interface stays as it was created, and
// SelectAudioDecoder returns it either way.
void ConfigureAc3(IBaseFilter* decoder)
{
    ComPtr<IAc3DecoderSettings> settings;
    if (FAILED(decoder->QueryInterface(IID_IAc3DecoderSettings, settings.PutVoid())))
        return; // the settings are optional
    double a = 0, b = 0;
    BYTE flag = 0;
    settings->GetLevels(&a, &b);
    settings->SetGain(6.0);
    settings->SetOptionB(1);
    settings->SetOptionA(1);
    settings->SetGain(6.0);
    settings->GetState(&flag, &a, &b);
}

// Restricts a new test renderer to the type, adds it as "TRND" and lets the
// graph connect the pin to it. S_FALSE when the pin took it directly (the
// renderer is removed again); S_OK with the filter the graph put between
// them, taken out of the graph with everything after it.
HRESULT TestRendererFallback(IBaseFilter** decoder, IGraphBuilder* graph, IPin* pin, REFGUID major, REFGUID sub,
                             REFGUID format)
{
    CDSLibFiltersManager manager;
    ComPtr<IBaseFilter> renderer;
    HRESULT hr = Create(manager, CLSID_VxTestRenderer, renderer.Put());
    ComPtr<IVxTestRenderer> restrict;
    if (SUCCEEDED(hr))
        hr = renderer.As(IID_IVxTestRenderer, restrict);
    CMediaType accepted;
    accepted.SetType(major);
    accepted.SetSubtype(sub);
    accepted.SetFormatType(format);
    // The restriction has to be in place before the graph connects anything, because it is what
    // makes the graph look for a decoder instead of joining the pin to the renderer as it is.
    if (SUCCEEDED(hr))
        hr = restrict->SetAcceptedType(&accepted);
    if (SUCCEEDED(hr))
        hr = graph->AddFilter(renderer.Get(), u"TRND");
    if (FAILED(hr))
        return hr;
    ComPtr<IPin> input;
    hr = GetInputPin(renderer.Get(), 0, input.Put());
    if (SUCCEEDED(hr))
        hr = graph->Connect(pin, input.Get());
    if (FAILED(hr)) {
        graph->RemoveFilter(renderer.Get());
        return hr;
    }
    // The filter right behind the pin is the answer. For pin, decoder, converter, TRND it is the
    // decoder; for pin, TRND it is the renderer itself, which means that no decoder is needed.
    ComPtr<IBaseFilter> chosen = DownstreamOf(pin);
    if (chosen.Get() == renderer.Get()) {
        graph->RemoveFilter(renderer.Get());
        return S_FALSE;
    }
    // Every filter the graph inserted, up to the renderer, leaves the graph.
    for (ComPtr<IBaseFilter> filter = chosen; filter && filter.Get() != renderer.Get();) {
        // The next filter is found before the removal, which breaks the connection to it. In the
        // example above decoder and converter leave here, and the loop stops at the renderer. The
        // decoder stays alive through the reference in chosen, and the caller has to add and
        // connect it anew.
        ComPtr<IPin> out;
        ComPtr<IBaseFilter> next;
        if (SUCCEEDED(GetOutputPin(filter.Get(), 0, out.Put())))
            next = DownstreamOf(out.Get());
        graph->RemoveFilter(filter.Get());
        filter = next;
    }
    graph->RemoveFilter(renderer.Get());
    *decoder = chosen.Detach();
    return S_OK;
}

// The ACM wrapper takes the type when a trial wrapper connects with it. PCM
// needs no decoder (the wrapper takes it only to convert rate and channels).
bool AcmWrapperTakes(IGraphBuilder* graph, IPin* pin, const CMediaType& mt)
{
    if (mt.subtype == MEDIASUBTYPE_PCM)
        return false;
    // The trial ends with the wrapper's removal, which also frees the pin for the real connection.
    // The outcome is therefore read before the removal, and SelectAudioDecoder creates a second
    // wrapper to return.
    ComPtr<IBaseFilter> trial;
    if (FAILED(AddFilterToGraph(graph, trial.Put(), CLSID_ACMWrapper, u"ACM Wrapper")))
        return false;
    ComPtr<IPin> input;
    bool taken = SUCCEEDED(GetInputPin(trial.Get(), 0, input.Put())) &&
                 SUCCEEDED(graph->ConnectDirect(pin, input.Get(), &mt));
    graph->RemoveFilter(trial.Get());
    return taken;
}

// The class id step 2 to 8 of the audio selection give for a type; GUID_NULL
// for the ACM trial, nullopt to skip the type.
std::optional<CLSID> AudioClassFor(const CMediaType& mt)
{
    // Exact subtypes and tags are tested alongside the bare first four bytes, and the first match
    // wins; an empty tag equals none of the values it is compared with. A subtype of tag 0x0050
    // gives the MPEG audio decoder, and one that starts with 0x0AAC gives the AAC decoder whatever
    // its other bytes are. Each path returns a value, and SelectAudioDecoder relies on that when
    // it dereferences the result unchecked.
    std::optional<DWORD> tag = TagOf(mt.subtype);
    DWORD first = FirstFourBytes(mt.subtype);
    if (mt.subtype == MEDIASUBTYPE_DOLBY_AC3 || (tag && InList(*tag, {0x0092, 0x0240, 0x0241})) || first == 0x2000)
        return CLSID_Ac3Decoder;
    if (mt.subtype == MEDIASUBTYPE_MPEG1Packet || mt.subtype == MEDIASUBTYPE_MPEG1Payload || tag == 0x0050u)
        return CLSID_MpegAudioDecoder;
    if (mt.subtype == MEDIASUBTYPE_MPEG2_AUDIO)
        return CLSID_VxMpegAudioDecoder;
    if (mt.subtype == MEDIASUBTYPE_DVD_LPCM_AUDIO)
        return CLSID_VxLpcmDecoder;
    if (tag == 0x003Au)
        return CLSID_VxAmrDecoder;
    if (tag == DWORD(WAVE_FORMAT_MPEGLAYER3))
        return CLSID_MP3Decoder;
    if (InList(first, {0x003A, MakeFourCC("NRMA"), MakeFourCC("WRMA")}))
        return CLSID_VxAmrDecoder;
    if (first == 0x0045)
        return CLSID_VxG726Codec;
    if (first == 0x0AAC)
        return CLSID_VxAacDecoder;
    if (first == 0xFFAA)
        return CLSID_VxDtsDecoder;
    if (InList(first, {MakeFourCC("14_4"), MakeFourCC("28_8"), MakeFourCC("RAAC"), MakeFourCC("ATRC"),
                       MakeFourCC("RALF"), MakeFourCC("COOK"), MakeFourCC("WHRL"), MakeFourCC("RACP"),
                       MakeFourCC("SIPR"), MakeFourCC("DNET")}))
        return CLSID_RealAudioDecoder;
    return GUID_NULL;
}

// The checks both decoder selections begin with, and the types the pin offers.
HRESULT ReadSelectInput(IBaseFilter** decoder, IGraphBuilder* graph, IPin* pin, std::vector<CMediaType>* types)
{
    // Null is stored in *decoder before the remaining checks, so a selection that fails or answers
    // S_FALSE does not leave an old pointer there.
    if (!decoder || !graph || !pin)
        return E_POINTER;
    *decoder = nullptr;
    if (dshow::DirectionOf(pin) != PINDIR_OUTPUT)
        return E_INVALIDARG;
    return GetOfferedTypes(pin, types);
}

// The pin's first output pin offering the major type, with its first type.
bool FirstPinOffering(IBaseFilter* filter, REFGUID major, ComPtr<IPin>* pin)
{
    // A null subtype accepts any subtype, and the major type may match any of the types a pin
    // offers, not just its first.
    return SUCCEEDED(GetPinOfType(filter, PINDIR_OUTPUT, 0, major, nullptr, pin->Put()));
}

} // namespace

// The same record serves both calls. It starts as 5 followed by ten zeros, and entries 1 and 7 are
// zeroed again in between so that the second call gets zeros there whatever the first left in
// them. SelectVideoDecoder drops the decoder when either call fails.
HRESULT ConfigureQorv4Decoder(IBaseFilter* decoder)
{
    ComPtr<IQorv4DecoderSettings> settings;
    HRESULT hr = decoder->QueryInterface(IID_IQorv4DecoderSettings, settings.PutVoid());
    if (FAILED(hr))
        return hr;
    DWORD record[11] = {5};
    hr = settings->Configure(3, record, 0);
    if (FAILED(hr))
        return hr;
    record[1] = record[7] = 0;
    return settings->Configure(5, record, 0);
}

// Goes straight to COM, past the manager's table and its list of missing classes, so the class
// must be registered and COM initialised on the calling thread.
HRESULT CreateFilterByCom(IBaseFilter** filter, REFCLSID clsid)
{
    if (!filter)
        return E_POINTER;
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(filter));
}

HRESULT AddFilterToGraph(IGraphBuilder* graph, IBaseFilter** filter, REFCLSID clsid, const WCHAR* name)
{
    if (!graph || !filter || !name)
        return E_POINTER;
    *filter = nullptr;
    ComPtr<IBaseFilter> made;
    {
        // This manager may be the last one, and its destructor then asks the modules to unload.
        // The new filter is still held by made at that point, so its module answers that it cannot
        // go yet.
        CDSLibFiltersManager manager;
        HRESULT hr = manager.CreateFilter(clsid, made.Put());
        if (FAILED(hr))
            return hr;
    }
    HRESULT hr = graph->AddFilter(made.Get(), name);
    if (FAILED(hr))
        return hr;
    *filter = made.Detach();
    return S_OK;
}

HRESULT CreateDmoFilter(IBaseFilter** filter, REFCLSID dmo, REFGUID category)
{
    if (!filter)
        return E_POINTER;
    *filter = nullptr;
    ComPtr<IBaseFilter> wrapper;
    HRESULT hr = CoCreateInstance(CLSID_DMOWrapperFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  wrapper.PutVoid());
    ComPtr<IDMOWrapperFilter> init;
    if (SUCCEEDED(hr))
        hr = wrapper.As(IID_IDMOWrapperFilter, init);
    // The wrapper is an empty shell until Init names the DMO it hosts, so it is handed out only
    // after Init has succeeded.
    if (SUCCEEDED(hr))
        hr = init->Init(dmo, category);
    if (FAILED(hr))
        return hr;
    *filter = wrapper.Detach();
    return S_OK;
}

// Codes are compared exactly, upper and lower case apart, which is why spellings are listed in
// pairs: both "MP43" and "mp43" give the V3 decoder. An unlisted code returns E_INVALIDARG and
// leaves *filter untouched.
HRESULT CreateMpeg4DmoDecoder(IBaseFilter** filter, DWORD f)
{
    if (InList(f, {MakeFourCC("MP42"), MakeFourCC("mp42"), MakeFourCC("MPG4"), MakeFourCC("mpg4"), MakeFourCC("mmg4")}))
        return CreateDmoFilter(filter, kMpeg4V2Dmo, kDmoVideoDecoder);
    if (InList(f, {MakeFourCC("M4S2"), MakeFourCC("m4s2"), MakeFourCC("MP4S"), MakeFourCC("mp4S")}))
        return CreateDmoFilter(filter, kMpeg4SDmo, kDmoVideoDecoder);
    if (InList(f, {MakeFourCC("MP43"), MakeFourCC("mp43")}))
        return CreateDmoFilter(filter, kMpeg4V3Dmo, kDmoVideoDecoder);
    return E_INVALIDARG;
}

// A source is a filter with no input pins and at least one output pin. The index counts such
// filters only, from 0 in enumeration order, and S_FALSE means there are not that many.
HRESULT FindSourceFilter(IFilterGraph* graph, int index, IBaseFilter** filter, CLSID* clsid)
{
    if (!graph)
        return E_POINTER;
    if (!filter && !clsid)
        return E_INVALIDARG;
    ComPtr<IEnumFilters> filters;
    HRESULT hr = graph->EnumFilters(filters.Put());
    if (FAILED(hr))
        return hr;
    int seen = 0;
    for (ComPtr<IBaseFilter> f; filters->Next(1, f.Put(), nullptr) == S_OK;) {
        int inputs = 0, outputs = 0;
        CountPins(f.Get(), &inputs, &outputs);
        // The counter moves only when the pin tests have passed. For index 1 the first source
        // compares 0 with 1 and is skipped, and the second compares 1 with 1 and is taken.
        if (inputs != 0 || outputs == 0 || seen++ != index)
            continue;
        // Read before Detach below, which empties f.
        if (clsid && FAILED(hr = f->GetClassID(clsid)))
            return hr;
        if (filter)
            *filter = f.Detach();
        return S_OK;
    }
    return S_FALSE;
}

HRESULT FindParserFilter(IFilterGraph* graph, int index, IBaseFilter** filter, CLSID* clsid)
{
    ComPtr<IBaseFilter> source;
    HRESULT hr = FindSourceFilter(graph, index, source.Put(), nullptr);
    if (hr != S_OK)
        return hr;
    ComPtr<IPin> out;
    if (FAILED(hr = GetOutputPin(source.Get(), 0, out.Put())))
        return hr;
    // An output pin with IAsyncReader delivers the file's raw bytes, so the parser is the filter
    // connected to it. Without that interface the source splits the file itself and counts as its
    // own parser; BuildChain then sees two equal class ids and adds no splitter. S_FALSE means
    // that a reader pin is connected to nothing.
    ComPtr<IAsyncReader> reader;
    ComPtr<IBaseFilter> result = source;
    if (SUCCEEDED(out.As(IID_IAsyncReader, reader))) {
        if (!dshow::IsPinConnected(out.Get()))
            return S_FALSE;
        result = DownstreamOf(out.Get());
        if (!result)
            return E_FAIL;
    }
    if (clsid && FAILED(hr = result->GetClassID(clsid)))
        return hr;
    if (filter)
        *filter = result.Detach();
    return S_OK;
}

HRESULT CountPins(IBaseFilter* filter, int* inputs, int* outputs)
{
    if (!filter || !inputs || !outputs)
        return E_POINTER;
    *inputs = static_cast<int>(dshow::PinsOf(filter, PINDIR_INPUT).size());
    *outputs = static_cast<int>(dshow::PinsOf(filter, PINDIR_OUTPUT).size());
    return S_OK;
}

// The caller receives the reference to the pin. An index outside the filter's pins of that
// direction gives E_FAIL with *pin null, so an index of 0 also serves as a test for having such a
// pin at all.
HRESULT GetPin(IBaseFilter* filter, PIN_DIRECTION dir, int index, IPin** pin)
{
    if (!filter || !pin)
        return E_POINTER;
    *pin = nullptr;
    auto pins = dshow::PinsOf(filter, dir);
    if (index < 0 || index >= static_cast<int>(pins.size()))
        return E_FAIL;
    *pin = pins[index].Detach();
    return S_OK;
}

HRESULT GetInputPin(IBaseFilter* filter, int index, IPin** pin)
{
    return GetPin(filter, PINDIR_INPUT, index, pin);
}

HRESULT GetOutputPin(IBaseFilter* filter, int index, IPin** pin)
{
    return GetPin(filter, PINDIR_OUTPUT, index, pin);
}

// A kind of -1 counts the pins of that direction without asking for their types. Other kinds are
// judged by each pin's first type, and a pin that offers none counts as kStreamUnknown. A kind out
// of range gives S_FALSE and a count of 0.
HRESULT CountPinsOfKind(IBaseFilter* filter, PIN_DIRECTION dir, int kind, int* count)
{
    if (!filter || !count)
        return E_POINTER;
    *count = 0;
    if (kind < -1 || kind > kStreamText)
        return S_FALSE;
    for (auto& pin : dshow::PinsOf(filter, dir)) {
        if (kind == -1) {
            ++*count;
            continue;
        }
        CMediaType first;
        HRESULT hr = GetFirstMediaType(pin.Get(), &first);
        if (FAILED(hr))
            return hr;
        int pinKind = hr == S_OK ? StreamKindOf(first) : kStreamUnknown;
        *count += pinKind == kind ? 1 : 0;
    }
    return S_OK;
}

HRESULT PinOffersType(IPin* pin, REFGUID major, const GUID* subtype)
{
    if (!pin)
        return E_POINTER;
    if (major == GUID_NULL)
        return E_INVALIDARG;
    std::vector<CMediaType> types;
    HRESULT hr = GetOfferedTypes(pin, &types);
    if (FAILED(hr))
        return hr;
    for (const CMediaType& mt : types)
        if (mt.majortype == major && (!subtype || mt.subtype == *subtype))
            return S_OK;
    return E_FAIL;
}

HRESULT GetPinOfType(IBaseFilter* filter, PIN_DIRECTION dir, int index, REFGUID major, const GUID* subtype,
                     IPin** pin)
{
    if (!filter || !pin)
        return E_POINTER;
    *pin = nullptr;
    // Counts matching pins only, since the increment comes after the type test. A pin whose types
    // cannot be read is passed over like one that does not match.
    int seen = 0;
    for (auto& candidate : dshow::PinsOf(filter, dir))
        if (PinOffersType(candidate.Get(), major, subtype) == S_OK && seen++ == index) {
            *pin = candidate.Detach();
            return S_OK;
        }
    return E_FAIL;
}

namespace {

// Copies the text and its terminating zero, or nothing when it does not fit.
template <class Char>
HRESULT CopyText(Char* target, std::size_t capacity, const std::basic_string<Char>& text)
{
    // The terminating zero needs room too: "abc" fits a capacity of 4 but not of 3. Nothing is cut
    // short, and the target is left untouched on failure. The capacity counts characters, not
    // bytes, which matters for the wide variant.
    if (capacity == 0 || text.size() + 1 > capacity)
        return E_FAIL;
    std::copy(text.c_str(), text.c_str() + text.size() + 1, target);
    return S_OK;
}

} // namespace

HRESULT ToNarrow(char* target, std::size_t capacity, const WCHAR* source)
{
    return target && source ? CopyText(target, capacity, ToNarrowText(source)) : E_POINTER;
}

HRESULT ToWide(WCHAR* target, std::size_t capacity, const char* source)
{
    return target && source ? CopyText(target, capacity, ToWideText(source)) : E_POINTER;
}

// Goes through the types in the order the pin offers them and returns the first decoder that can
// be created; apart from the ACM wrapper, no connection is tried. A decoder that cannot be created
// just moves on to the next type. The result is not in the graph yet, and S_FALSE with a null
// decoder means that the pin connects to a PCM renderer directly.
HRESULT SelectAudioDecoder(IBaseFilter** decoder, IGraphBuilder* graph, IPin* pin)
{
    std::vector<CMediaType> types;
    HRESULT hr = ReadSelectInput(decoder, graph, pin, &types);
    if (FAILED(hr))
        return hr;
    CDSLibFiltersManager manager;
    for (const CMediaType& mt : types) {
        if (mt.majortype != MEDIATYPE_Audio)
            continue;
        CLSID clsid = *AudioClassFor(mt);
        if (clsid == GUID_NULL) {
            if (AcmWrapperTakes(graph, pin, mt) && SUCCEEDED(Create(manager, CLSID_ACMWrapper, decoder)))
                return S_OK;
            continue;
        }
        HRESULT made = clsid == CLSID_RealAudioDecoder ? CreateFilterByCom(decoder, clsid)
                                                        : Create(manager, clsid, decoder);
        if (FAILED(made))
            continue;
        if (clsid == CLSID_Ac3Decoder)
            ConfigureAc3(*decoder);
        return S_OK;
    }
    return TestRendererFallback(decoder, graph, pin, MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx);
}

HRESULT SelectVideoDecoder(IBaseFilter** decoder, IGraphBuilder* graph, IPin* pin)
{
    std::vector<CMediaType> types;
    HRESULT hr = ReadSelectInput(decoder, graph, pin, &types);
    if (FAILED(hr))
        return hr;
    CDSLibFiltersManager manager;
    for (const CMediaType& mt : types) {
        // If the decoder cannot be created or configured, the same type still goes through the
        // subtype tests below instead of being given up.
        if (GetMpeg4FourCC(&mt, nullptr) == S_OK) {
            ComPtr<IBaseFilter> qorv4;
            if (SUCCEEDED(Create(manager, CLSID_Qorv4VideoDecoder, qorv4.Put())) &&
                SUCCEEDED(ConfigureQorv4Decoder(qorv4.Get()))) {
                *decoder = qorv4.Detach();
                return S_OK;
            }
        }
        std::optional<DWORD> fourCC = TagOf(mt.subtype);
        CLSID clsid = GUID_NULL;
        if (mt.subtype == MEDIASUBTYPE_MPEG1Video || mt.subtype == MEDIASUBTYPE_MPEG1Packet ||
            mt.subtype == MEDIASUBTYPE_MPEG1VideoCD || mt.subtype == MEDIASUBTYPE_MPEG1Payload ||
            mt.subtype == MEDIASUBTYPE_MPEG2_VIDEO)
            clsid = CLSID_VxMpegVideoDecoder;
        else if (mt.majortype == MEDIATYPE_Video && fourCC == MakeFourCC("MJPG")) {
            // The format block is read as a VIDEOINFOHEADER only when its format type says so and
            // it is long enough. The compression field must name MJPG as well as the subtype;
            // otherwise the class id stays GUID_NULL and the type is skipped.
            const VIDEOINFOHEADER* v = mt.formattype == FORMAT_VideoInfo && mt.cbFormat >= sizeof(VIDEOINFOHEADER)
                                           ? reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)
                                           : nullptr;
            if (v && v->bmiHeader.biCompression == MakeFourCC("MJPG"))
                clsid = CLSID_MjpegDecompressor;
        } else if (mt.majortype == MEDIATYPE_Video && fourCC &&
                   InList(*fourCC, {MakeFourCC("RV20"), MakeFourCC("RV30"), MakeFourCC("RV40")}))
            clsid = CLSID_RealVideoDecoder;
        if (clsid == GUID_NULL)
            continue;
        HRESULT made = clsid == CLSID_RealVideoDecoder ? CreateFilterByCom(decoder, clsid)
                                                        : Create(manager, clsid, decoder);
        if (SUCCEEDED(made))
            return S_OK;
    }
    return TestRendererFallback(decoder, graph, pin, MEDIATYPE_Video, MEDIASUBTYPE_YUY2, FORMAT_VideoInfo);
}

namespace {

// What the analysis graph found: the source filter and the parser's class.
struct Analysis {
    // This reference keeps the filter alive after the analysis graph is gone, so the same source,
    // with its file already loaded, goes into the caller's graph.
    ComPtr<IBaseFilter> source;
    CLSID sourceClass{};
    CLSID parserClass{};
};

// Works in a graph of its own, so the caller's graph sees nothing of the trial. RenderFile tries
// filters already in the graph first, so the streams end in the test renderers put there
// beforehand, of which there are enough for 50 streams. A renderer that stays unconnected received
// no stream.
HRESULT Analyse(const WCHAR* path, Analysis* result)
{
    CDSLibGraph analysis;
    HRESULT hr = analysis.GetConstructionResult();
    if (FAILED(hr))
        return hr;
    IGraphBuilder* graph = analysis.GetGraphBuilder();
    CDSLibFilterSet renderers;
    for (int i = 0; i < 50; ++i) {
        char name[16];
        // Gives TRND00000000 to TRND00000049, 12 characters and the zero in a buffer of 16.
        std::snprintf(name, sizeof(name), "TRND%08d", i);
        ComPtr<IBaseFilter> renderer;
        if (FAILED(hr = AddFilterToGraph(graph, renderer.Put(), CLSID_VxTestRenderer, ToWideText(name).c_str())))
            return hr;
        renderers.Add(renderer.Get());
    }
    hr = graph->RenderFile(path, nullptr);
    if (FAILED(hr)) { // nothing rendered: no stream that can play
        analysis.ClearGraph();
        return hr == VFW_E_CANNOT_RENDER ? E_INVALIDARG : hr;
    }
    // Runs from the last entry down, because RemoveAt moves the later entries forward and would
    // make a rising index skip some.
    for (int i = renderers.Count() - 1; i >= 0; --i)
        if (renderers.IsInputConnected(i, 0) != S_OK)
            renderers.RemoveAt(i, graph);
    bool none = renderers.Count() == 0;
    if (!none) {
        hr = FindSourceFilter(graph, 0, result->source.Put(), &result->sourceClass);
        if (hr == S_OK)
            hr = FindParserFilter(graph, 0, nullptr, &result->parserClass);
        // S_FALSE from either search means there is no source or parser. It has to become a
        // failure, since BuildDecodeChain tests with FAILED and would go on with an empty result.
        if (hr == S_FALSE)
            hr = E_FAIL;
    }
    renderers.RemoveAllFrom(graph);
    // A filter belongs to one graph at a time, so the source must leave this one before BuildChain
    // can add it to the caller's.
    if (result->source)
        graph->RemoveFilter(result->source.Get());
    analysis.ClearGraph();
    return none ? E_INVALIDARG : hr;
}

// Adds the filter to the target graph (and the set) and remembers it.
HRESULT AddToTarget(IGraphBuilder* graph, IBaseFilter* filter, const WCHAR* name, CDSLibFilterSet* set,
                    std::vector<ComPtr<IBaseFilter>>* added)
{
    HRESULT hr = graph->AddFilter(filter, name);
    if (FAILED(hr))
        return hr;
    // Remembered only once the graph has accepted it, so that BuildDecodeChain takes back exactly
    // what was added here.
    added->emplace_back(filter);
    if (set)
        set->Add(filter);
    return S_OK;
}

HRESULT RecordPin(CDSLibCnManager* manager, IPin* pin)
{
    CDSLibCnPin record;
    HRESULT hr = record.SetFromPin(pin, -1);
    return FAILED(hr) ? hr : manager->AddPin(record);
}

using Selector = HRESULT (*)(IBaseFilter**, IGraphBuilder*, IPin*);

// Records the splitter's first pin of the major type, or its decoder's output.
HRESULT ChainStream(IGraphBuilder* graph, IBaseFilter* splitter, REFGUID major, Selector select, const WCHAR* name,
                    CDSLibCnManager* manager, CDSLibFilterSet* set, std::vector<ComPtr<IBaseFilter>>* added)
{
    // A file without a stream of this major type is no error: nothing is recorded and the chain
    // goes on with S_OK.
    ComPtr<IPin> pin;
    if (!FirstPinOffering(splitter, major, &pin))
        return S_OK;
    CMediaType first;
    HRESULT hr = GetFirstMediaType(pin.Get(), &first);
    if (FAILED(hr))
        return hr;
    // Uncompressed data needs no decoder, so the splitter's own pin is recorded. The S_OK test
    // keeps a pin that reported no type from being judged by an unset one.
    if (hr == S_OK && IsUncompressedSubtype(first.subtype))
        return RecordPin(manager, pin.Get());
    ComPtr<IBaseFilter> decoder;
    hr = select(decoder.Put(), graph, pin.Get());
    // The selection found that the pin connects without a decoder, so again the splitter's pin is
    // the stream's end.
    if (hr == S_FALSE)
        return RecordPin(manager, pin.Get());
    if (FAILED(hr) || FAILED(hr = AddToTarget(graph, decoder.Get(), name, set, added)))
        return hr;
    ComPtr<IPin> input, output;
    // The decoder is in the graph by now, as a connection requires. Its output pin is recorded
    // after the input is connected, because decoders commonly derive their output types from the
    // connected input.
    if (FAILED(hr = GetInputPin(decoder.Get(), 0, input.Put())) || FAILED(hr = graph->Connect(pin.Get(), input.Get())) ||
        FAILED(hr = GetOutputPin(decoder.Get(), 0, output.Put())))
        return hr;
    return RecordPin(manager, output.Get());
}

HRESULT BuildChain(const Analysis& found, IGraphBuilder* graph, CDSLibCnManager* manager, CDSLibFilterSet* set,
                   std::vector<ComPtr<IBaseFilter>>* added)
{
    HRESULT hr = AddToTarget(graph, found.source.Get(), u"FileSource", set, added);
    if (FAILED(hr))
        return hr;
    // Stands for the source itself when both class ids are equal. Otherwise a new filter of the
    // parser's class is created and connected to the source's output pin 0, and the streams are
    // taken from that one.
    ComPtr<IBaseFilter> splitter = found.source;
    if (found.parserClass != found.sourceClass) {
        ComPtr<IPin> out, in;
        if (FAILED(hr = CreateFilterByCom(splitter.Put(), found.parserClass)) ||
            FAILED(hr = AddToTarget(graph, splitter.Get(), u"Splitter", set, added)) ||
            FAILED(hr = GetOutputPin(found.source.Get(), 0, out.Put())) ||
            FAILED(hr = GetInputPin(splitter.Get(), 0, in.Put())) || FAILED(hr = graph->Connect(out.Get(), in.Get())))
            return hr;
    }
    hr = ChainStream(graph, splitter.Get(), MEDIATYPE_Video, &SelectVideoDecoder, u"Video decoder", manager, set, added);
    if (FAILED(hr))
        return hr;
    char audioName[16];
    // Gives "ADecoder[000]", 13 characters and the zero in a buffer of 16.
    std::snprintf(audioName, sizeof(audioName), "ADecoder[%03d]", 0);
    hr = ChainStream(graph, splitter.Get(), MEDIATYPE_Audio, &SelectAudioDecoder, ToWideText(audioName).c_str(),
                     manager, set, added);
    return FAILED(hr) ? hr : S_OK;
}

} // namespace

// Pins recorded earlier are cleared before the analysis, so a file that cannot be analysed leaves
// the manager empty. When the build fails and a set was passed, the filters added so far stay in
// the graph and the recorded pins stay in the manager; the caller is expected to take the filters
// out through the set. Without a set both are undone here.
HRESULT BuildDecodeChain(const WCHAR* path, IGraphBuilder* graph, CDSLibCnManager* manager, CDSLibFilterSet* set)
{
    if (!path || !graph || !manager)
        return E_POINTER;
    manager->ClearPins();
    Analysis found;
    HRESULT hr = Analyse(path, &found);
    if (FAILED(hr))
        return hr;
    std::vector<ComPtr<IBaseFilter>> added;
    hr = BuildChain(found, graph, manager, set, &added);
    if (FAILED(hr) && !set) { // without a set nobody else could take them out
        for (auto& filter : added)
            graph->RemoveFilter(filter.Get());
        manager->ClearPins();
    }
    return hr;
}
