/*
 * Keeps a list of audio encoders and splices the chosen one into a filter graph. Enumerate fills
 * m_codecs, SetConnection and SetSkew store what the next insertion needs, and Select drives
 * InsertCodec, which creates the filter, joins it between the saved pins and attaches the format
 * selector to its output. When the join fails, the encoder is taken out and the saved pins are
 * linked directly again if their type is known. The audio settings calls work on the inserted
 * encoder through its LAME configuration. Public calls that touch the list, the selected index or
 * the saved pins hold m_lock; the private helpers rely on it being held.
 */
#include "medialib/DSLibAudioCodec.h"

#include "medialib/DSLibAudioLameMp3Settings.h"
#include "medialib/DSLibAudioMpeg1Settings.h"
#include "medialib/DSLibGraphTools.h"
#include "platform/com/ClassRegistry.h"
#include "platform/dshow/DeviceEnumerator.h"
#include "platform/filters/AudioWriterInterfaces.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>
#include <type_traits>

// The catalogue is a local static, built once on first use. The leading 3 of each entry is the
// same kind that Enumerate stores and that CreateCodecFilter takes to mean creation by class id.
const CDSLibCatalogue& CDSLibAudioCodec::BuiltInEncoders()
{
    static const CDSLibCatalogue catalogue = {
        {3, CLSID_VxAmrEncoder, "VX AMR Encoder", 0},
        {3, CLSID_VxMp3Encoder, "Lame Mp3 Encoder", 29000},
        {3, CLSID_VxMpeg1AudioEncoder, "MPEG1 Audio Encoder", 29001},
    };
    return catalogue;
}

// Nothing is listed or inserted yet. The format selector shares this object's owner, and the ACM
// wrapper is the filter that ConnectCodecInput falls back on.
CDSLibAudioCodec::CDSLibAudioCodec(IUnknown* outer, HRESULT* hr, CDSLibBaseManager* graph, DSLibLog* log,
                                   LONG number)
    : CDSLibBaseObject(outer, "CDSLibAudioCodec"), m_graph(graph), m_log(log), m_number(number),
      m_transformerClsid(CLSID_ACMWrapper), m_formatSelector(GetOwner(), hr, graph)
{
}

CDSLibAudioCodec::~CDSLibAudioCodec()
{
    // RemoveCodec goes through the raw m_graph pointer, so the graph manager has to outlive this
    // object.
    std::lock_guard lock(m_lock);
    m_selected = -1;
    RemoveCodec();
}

HRESULT CDSLibAudioCodec::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (iid == IID_IDSLibAudioCodecSelector)
        return GetInterface(static_cast<IDSLibAudioCodecSelector*>(this), out);
    // The selector's interfaces are handed out from here, so that clients see both objects as one
    // COM object.
    if (iid == IID_IDSLibAudioFormatSelector || iid == IID_IDSLibPinStreamConfig)
        return m_formatSelector.NonDelegatingQueryInterface(iid, out);
    if (iid == IID_IUnknown)
        return CDSLibBaseObject::NonDelegatingQueryInterface(iid, out);
    return E_NOINTERFACE;
}

// Built-in encoders go in first and so take the lowest indices: with three of them, the first
// system codec has index 3. A failure or S_FALSE from the system category is returned, but the
// built-in entries stay listed.
HRESULT CDSLibAudioCodec::Enumerate()
{
    std::lock_guard lock(m_lock);
    m_codecs.clear();
    const CDSLibCatalogue& builtIn = BuiltInEncoders();
    for (int i = 0; i < builtIn.Count(); ++i) {
        DSLibCatalogueEntry entry;
        builtIn.GetEntry(i, &entry);
        AudioCodecInfo codec;
        ToWide(codec.name, std::size(codec.name), entry.name);
        codec.kind = 3;
        codec.clsid = entry.clsid;
        m_codecs.push_back(codec);
    }
    return AddSystemCodecs();
}

HRESULT CDSLibAudioCodec::AddSystemCodecs()
{
    ComPtr<IEnumMoniker> monikers;
    HRESULT hr = EnumerateSystemCodecs(monikers);
    if (hr != S_OK)
        return hr;
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, moniker.Put(), nullptr) == S_OK) {
        AudioCodecInfo codec;
        // The friendly name is the key by which BindSystemCodec finds the filter again, so a codec
        // without one is left out. A missing description is tolerated.
        if (FAILED(ReadProperty(moniker.Get(), u"FriendlyName", codec.name, std::size(codec.name))))
            continue;
        ReadProperty(moniker.Get(), u"Description", codec.description, std::size(codec.description));
        codec.kind = 0;
        m_codecs.push_back(codec);
    }
    return S_OK;
}

HRESULT CDSLibAudioCodec::EnumerateSystemCodecs(ComPtr<IEnumMoniker>& monikers)
{
    ComPtr<ICreateDevEnum> devices;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                  devices.PutVoid());
    if (SUCCEEDED(hr))
        hr = devices->CreateClassEnumerator(CLSID_CAcmCoClassManager, monikers.Put(), 0);
    // An empty category gives a success code without an enumerator, so the pointer is tested as
    // well as the result. Callers compare with S_OK before using monikers.
    return FAILED(hr) ? hr : monikers ? S_OK : S_FALSE;
}

HRESULT CDSLibAudioCodec::ReadProperty(IMoniker* moniker, const WCHAR* name, WCHAR* text, std::size_t capacity)
{
    ComPtr<IPropertyBag> bag;
    VARIANT value;
    HRESULT hr = moniker->BindToStorage(IID_IPropertyBag, bag.PutVoid());
    if (SUCCEEDED(hr))
        hr = bag->Read(name, &value);
    if (FAILED(hr))
        return hr;
    if (value.vt != VT_BSTR)
        return DISP_E_TYPEMISMATCH;
    // One place is kept for the terminator, so capacity must be at least 1. With a capacity of 4,
    // "Codec" gets length min(5, 3) = 3 and is stored as "Cod" and a zero.
    const std::size_t length = std::min<std::size_t>(SysStringLen(value.bstrVal), capacity - 1);
    std::copy_n(value.bstrVal, length, text);
    text[length] = 0;
    SysFreeString(value.bstrVal);
    return S_OK;
}

// The moniker of the category with exactly the friendly name.
HRESULT CDSLibAudioCodec::BindSystemCodec(const WCHAR* name, ComPtr<IBaseFilter>& filter)
{
    ComPtr<IEnumMoniker> monikers;
    if (EnumerateSystemCodecs(monikers) != S_OK)
        return E_FAIL;
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, moniker.Put(), nullptr) == S_OK) {
        // The buffer is as long as AudioCodecInfo::name, so a long name is cut here just as it was
        // for the list and the two still compare equal. Among codecs of the same name the first is
        // bound.
        WCHAR friendly[std::extent_v<decltype(AudioCodecInfo::name)>];
        if (SUCCEEDED(ReadProperty(moniker.Get(), u"FriendlyName", friendly, std::size(friendly))) &&
            std::u16string_view(friendly) == name)
            return moniker->BindToObject(IID_IBaseFilter, filter.PutVoid());
    }
    return E_FAIL;
}

HRESULT CDSLibAudioCodec::GetCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    // Enumerate takes m_lock a second time on this thread, so the lock must be re-entrant. Its
    // result is dropped: without system codecs the built-in ones still count.
    if (m_codecs.empty())
        Enumerate();
    *count = static_cast<LONG>(m_codecs.size());
    return S_OK;
}

HRESULT CDSLibAudioCodec::GetCodec(LONG index, AudioCodecInfo* codec)
{
    if (!codec)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    // The list is not filled here; until Enumerate or GetCount has run it is empty and every index
    // is refused.
    if (index < 0 || static_cast<std::size_t>(index) >= m_codecs.size())
        return E_INVALIDARG;
    *codec = m_codecs[static_cast<std::size_t>(index)];
    return S_OK;
}

HRESULT CDSLibAudioCodec::GetSelected(LONG* index)
{
    if (!index)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    *index = m_selected;
    return S_OK;
}

HRESULT CDSLibAudioCodec::Select(LONG index)
{
    std::lock_guard lock(m_lock);
    if (index == m_selected)
        return S_OK;
    // Tested before anything changes, so a bad index leaves the current codec in place. With 5
    // codecs, 4 is the last valid index.
    if (index >= static_cast<LONG>(m_codecs.size()))
        return E_INVALIDARG;
    // Cleared ahead of the insertion: if that fails, GetSelected reports -1, and another Select
    // with the same index tries again instead of returning early.
    m_selected = -1;
    m_formatSelector.AttachPin(nullptr);
    if (index < 0) {
        RemoveCodec();
        return S_OK;
    }
    if (!m_graph || !m_graph->GetGraphBuilder())
        return E_POINTER;
    return InsertCodec(index);
}

HRESULT CDSLibAudioCodec::InsertCodec(LONG index)
{
    // The previous codec, transformer and skew filters leave first, which frees the saved pins for
    // the new encoder and leaves m_skew null for the test further down.
    RemoveCodec();
    const AudioCodecInfo& codec = m_codecs[static_cast<std::size_t>(index)];
    ComPtr<IBaseFilter> filter;
    HRESULT hr = CreateCodecFilter(codec, filter);
    if (SUCCEEDED(hr))
        hr = m_graph->GetGraphBuilder()->AddFilter(filter.Get(), codec.name);
    // Without both saved pins the encoder is only added to the graph and stays unconnected, which
    // counts as success.
    const bool between = SUCCEEDED(hr) && m_upstream && m_downstream;
    if (between && FAILED(hr = ConnectBetweenPins(filter.Get()))) {
        // The encoder goes first, so that its pins let go of the two.
        m_graph->GetGraphBuilder()->RemoveFilter(filter.Get());
        RestoreDirectConnection();
    }
    if (FAILED(hr)) {
        if (m_log)
            m_log->Log("CDSLibAudioCodec::Select() codec %ld not inserted (0x%08X)", static_cast<long>(index),
                       static_cast<unsigned>(hr));
        return hr;
    }
    ComPtr<IPin> output;
    GetOutputPin(filter.Get(), 0, output.Put());
    m_formatSelector.AttachPin(output.Get());
    // Set before InsertSkew runs, because that method starts from the output pin of m_codecFilter.
    m_codecFilter = filter;
    m_selected = index;
    // A copy, so that a later Enumerate, which clears m_codecs, does not disturb it.
    m_selectedCodec = codec;
    m_settings = MakeSettings(codec.clsid, filter.Get());
    // A shifter that cannot be inserted makes the whole selection fail: the encoder is removed
    // too, and the saved pins are joined again once their pins are free.
    if (m_skewOn && !m_skew && FAILED(hr = InsertSkew())) {
        m_selected = -1;
        RemoveCodec();
        if (m_upstream && m_downstream)
            RestoreDirectConnection();
    }
    return hr;
}

HRESULT CDSLibAudioCodec::ConnectBetweenPins(IBaseFilter* codec)
{
    IGraphBuilder* graph = m_graph->GetGraphBuilder();
    // Disconnect breaks only the side it is given, so each end of the old link is released by its
    // own call. The results are ignored because the pins may not be connected at all.
    graph->Disconnect(m_upstream.Get());
    graph->Disconnect(m_downstream.Get());
    HRESULT hr = ConnectCodecInput(codec);
    ComPtr<IPin> output;
    if (SUCCEEDED(hr) && SUCCEEDED(hr = GetOutputPin(codec, 0, output.Put())))
        hr = graph->Connect(output.Get(), m_downstream.Get());
    return hr;
}

// Straight with the saved type, else through an "AudioTransformer".
HRESULT CDSLibAudioCodec::ConnectCodecInput(IBaseFilter* codec)
{
    IGraphBuilder* graph = m_graph->GetGraphBuilder();
    ComPtr<IPin> input, transformerIn, transformerOut;
    HRESULT hr = GetInputPin(codec, 0, input.Put());
    if (FAILED(hr))
        return hr;
    // A null type leaves the two pins to agree on a format themselves.
    const AM_MEDIA_TYPE* type = m_connectionType.majortype != GUID_NULL ? &m_connectionType : nullptr;
    if (SUCCEEDED(graph->ConnectDirect(m_upstream.Get(), input.Get(), type)))
        return S_OK;
    // The encoder refused the upstream format, so a converter goes between. It is kept in
    // m_transformer even when a later step fails, so that RestoreDirectConnection can take it out.
    if (FAILED(hr = AddFilterToGraph(graph, m_transformer.Put(), m_transformerClsid, u"AudioTransformer")) ||
        FAILED(hr = GetInputPin(m_transformer.Get(), 0, transformerIn.Put())) ||
        FAILED(hr = GetOutputPin(m_transformer.Get(), 0, transformerOut.Put())) ||
        FAILED(hr = graph->ConnectDirect(m_upstream.Get(), transformerIn.Get(), type)))
        return hr;
    return graph->Connect(transformerOut.Get(), input.Get());
}

// Needs both saved pins and a graph; the callers check the pins first. The transformer is removed
// before the reconnection because it may still occupy the upstream pin.
void CDSLibAudioCodec::RestoreDirectConnection()
{
    RemoveFilter(m_transformer);
    m_settings.reset();
    IGraphBuilder* graph = m_graph->GetGraphBuilder();
    graph->Disconnect(m_upstream.Get());
    graph->Disconnect(m_downstream.Get());
    if (m_connectionType.majortype != GUID_NULL)
        graph->ConnectDirect(m_upstream.Get(), m_downstream.Get(), &m_connectionType);
}

// Between the codec's output and what it feeds; an unconnected output
// is connected onward by intelligent connection.
HRESULT CDSLibAudioCodec::InsertSkew()
{
    IGraphBuilder* graph = m_graph->GetGraphBuilder();
    ComPtr<IPin> output, next, skewIn, skewOut;
    HRESULT hr = GetOutputPin(m_codecFilter.Get(), 0, output.Put());
    if (FAILED(hr) || FAILED(hr = AddFilterToGraph(graph, m_skew.Put(), CLSID_VxAudioStreamShifter, u"AudioSkew")) ||
        FAILED(hr = GetInputPin(m_skew.Get(), 0, skewIn.Put())) ||
        FAILED(hr = GetOutputPin(m_skew.Get(), 0, skewOut.Put())))
        return hr;
    // The peer is remembered before the link is broken, since the shifter's output has to feed it
    // afterwards.
    if (SUCCEEDED(output->ConnectedTo(next.Put()))) {
        graph->Disconnect(output.Get());
        graph->Disconnect(next.Get());
    }
    if (FAILED(hr = graph->Connect(output.Get(), skewIn.Get())))
        return hr;
    // If the encoder's output had no peer, the shifter's output is left open and only the shift
    // value remains to be set.
    hr = next ? graph->Connect(skewOut.Get(), next.Get()) : S_OK;
    ComPtr<IVxAudioStreamShift> shift;
    if (SUCCEEDED(hr) && SUCCEEDED(hr = m_skew->QueryInterface(IID_IVxAudioStreamShift, shift.PutVoid())))
        hr = shift->SetShift(m_skewValue);
    return hr;
}

HRESULT CDSLibAudioCodec::SetConnection(IPin* upstream, IPin* downstream, const AM_MEDIA_TYPE* mt)
{
    std::lock_guard lock(m_lock);
    m_upstream = upstream;
    m_downstream = downstream;
    // The type is captured now because inserting a codec breaks the connection it describes. If
    // neither the caller nor the upstream pin supplies one, it stays empty, and its GUID_NULL
    // major type tells the other methods so.
    m_connectionType = CMediaType();
    if (mt)
        m_connectionType = *mt;
    else if (upstream && FAILED(upstream->ConnectionMediaType(&m_connectionType)))
        m_connectionType = CMediaType();
    return S_OK;
}

void CDSLibAudioCodec::SetSkew(bool on, LONGLONG value)
{
    // Only stored here; a codec already in the graph is not changed.
    std::lock_guard lock(m_lock);
    m_skewOn = on;
    m_skewValue = value;
}

// Fails with the QueryInterface result for an encoder that lacks the LAME interface, so both
// settings calls depend on a LAME encoder being selected.
HRESULT CDSLibAudioCodec::ReadLameConfig(ComPtr<ILameEncoderConfig>& config, LameConfig* read)
{
    if (!m_codecFilter)
        return E_ACCESSDENIED;
    HRESULT hr = m_codecFilter->QueryInterface(IID_ILameEncoderConfig, config.PutVoid());
    return FAILED(hr) ? hr : config->GetConfig(read);
}

HRESULT CDSLibAudioCodec::GetAudioSettings(DSLibWriterAudioSettings* settings)
{
    std::lock_guard lock(m_lock);
    if (!m_codecFilter)
        return E_ACCESSDENIED;
    if (!settings)
        return E_POINTER;
    *settings = DSLibWriterAudioSettings{};
    settings->size = sizeof *settings;
    settings->version = 1;
    // Only the fixed WAVEFORMATEX part is copied, after checking that the block is that long. For
    // another format the field stays zero, and so does the sample rate taken from it below.
    if (m_connectionType.formattype == FORMAT_WaveFormatEx && m_connectionType.pbFormat &&
        m_connectionType.cbFormat >= sizeof(WAVEFORMATEX))
        std::memcpy(&settings->format, m_connectionType.pbFormat, sizeof(WAVEFORMATEX));
    ComPtr<ILameEncoderConfig> config;
    LameConfig read;
    if (HRESULT hr = ReadLameConfig(config, &read); FAILED(hr))
        return hr;
    settings->bitRate = static_cast<int32_t>(read.Get(LameConfig::kBitRate));
    settings->channels = read.Get(LameConfig::kMode) == LameConfig::kModeMono ? 1 : 2;
    settings->sampleRate = static_cast<int32_t>(settings->format.nSamplesPerSec);
    settings->quality = 1.0F;
    return S_OK;
}

HRESULT CDSLibAudioCodec::SetAudioSettings(const DSLibWriterAudioSettings* settings)
{
    std::lock_guard lock(m_lock);
    if (!m_codecFilter)
        return E_ACCESSDENIED;
    if (!settings)
        return E_POINTER;
    ComPtr<ILameEncoderConfig> config;
    LameConfig wanted;
    // The current configuration is read first, so that the fields not set below keep their values
    // when it is written back.
    if (HRESULT hr = ReadLameConfig(config, &wanted); FAILED(hr))
        return hr;
    // Bit rate and maximum get the same figure: a bitRate of 128 with channels 1 sets both to 128
    // and the mode to mono, while any other channel count sets mode 0.
    const uint32_t kbits = static_cast<uint32_t>(settings->bitRate);
    wanted.Set(LameConfig::kBitRate, kbits);
    wanted.Set(LameConfig::kMaxBitRate, kbits);
    wanted.Set(LameConfig::kMode, settings->channels == 1 ? LameConfig::kModeMono : 0);
    return config->SetConfig(wanted);
}

HRESULT CDSLibAudioCodec::GetAudioDelay(LONGLONG* delay)
{
    if (delay)
        *delay = 0;
    return E_NOTIMPL;
}

HRESULT CDSLibAudioCodec::CreateCodecFilter(const AudioCodecInfo& codec, ComPtr<IBaseFilter>& filter)
{
    // Built-in encoders are created by class id. System codecs are listed without one, so they are
    // looked up again by name.
    if (codec.kind == 3)
        return m_graph->GetFiltersManager().CreateFilter(codec.clsid, filter.Put());
    if (codec.kind == 0)
        return BindSystemCodec(codec.name, filter);
    return E_FAIL;
}

std::unique_ptr<CDSLibBaseSettings> CDSLibAudioCodec::MakeSettings(REFCLSID clsid, IBaseFilter* filter) const
{
    IGraphBuilder* graph = m_graph->GetGraphBuilder();
    if (clsid == CLSID_VxMp3Encoder)
        return std::make_unique<CDSLibAudioLameMp3Settings>(graph, filter);
    if (clsid == CLSID_VxMpeg1AudioEncoder)
        return std::make_unique<CDSLibAudioMpeg1Settings>(graph, filter);
    // The AMR encoder and the system codecs have no settings adapter, so GetSettings returns null
    // for them.
    return nullptr;
}

void CDSLibAudioCodec::RemoveFilter(ComPtr<IBaseFilter>& filter)
{
    if (filter && m_graph && m_graph->GetGraphBuilder())
        m_graph->GetGraphBuilder()->RemoveFilter(filter.Get());
    // The reference is dropped even when there is no graph to remove the filter from.
    filter.Reset();
}

void CDSLibAudioCodec::RemoveCodec()
{
    // The adapter was built on the codec filter, so it goes before the filter does. Calling this
    // with nothing inserted is harmless, since null filters are skipped.
    m_settings.reset();
    RemoveFilter(m_codecFilter);
    RemoveFilter(m_transformer);
    RemoveFilter(m_skew);
    m_selectedCodec.Reset();
    m_formatSelector.AttachPin(nullptr);
}
