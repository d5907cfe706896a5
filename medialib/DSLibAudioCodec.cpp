#include "medialib/DSLibAudioCodec.h"

#include "medialib/DSLibAudioLameMp3Settings.h"
#include "medialib/DSLibAudioMpeg1Settings.h"
#include "medialib/DSLibGraphTools.h"
#include "platform/com/ClassRegistry.h"
#include "platform/dshow/DeviceEnumerator.h"
#include "platform/filters/AudioWriterInterfaces.h"

#include <mutex>

const CDSLibCatalogue& CDSLibAudioCodec::BuiltInEncoders()
{
    static const CDSLibCatalogue catalogue = {
        {3, CLSID_VxAmrEncoder, "VX AMR Encoder", 0},
        {3, CLSID_VxMp3Encoder, "Lame Mp3 Encoder", 29000},
        {3, CLSID_VxMpeg1AudioEncoder, "MPEG1 Audio Encoder", 29001},
    };
    return catalogue;
}

CDSLibAudioCodec::CDSLibAudioCodec(IUnknown* outer, HRESULT* hr, CDSLibBaseManager* graph, DSLibLog* log,
                                   LONG number)
    : CDSLibBaseObject(outer, "CDSLibAudioCodec"), m_graph(graph), m_log(log), m_number(number),
      m_formatSelector(GetOwner(), hr, graph)
{
}

CDSLibAudioCodec::~CDSLibAudioCodec()
{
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
    if (iid == IID_IDSLibAudioFormatSelector || iid == IID_IDSLibPinStreamConfig)
        return m_formatSelector.NonDelegatingQueryInterface(iid, out);
    if (iid == IID_IUnknown)
        return CDSLibBaseObject::NonDelegatingQueryInterface(iid, out);
    return E_NOINTERFACE;
}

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
    ComPtr<ICreateDevEnum> devices;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                  devices.PutVoid());
    if (FAILED(hr))
        return hr;
    // The platform has no audio compressors: the category is always empty.
    IEnumMoniker* monikers = nullptr;
    hr = devices->CreateClassEnumerator(CLSID_CAcmCoClassManager, &monikers, 0);
    return FAILED(hr) ? hr : S_FALSE;
}

HRESULT CDSLibAudioCodec::GetCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    std::lock_guard lock(m_lock);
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
    if (index >= static_cast<LONG>(m_codecs.size()))
        return E_INVALIDARG;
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
    RemoveCodec();
    const AudioCodecInfo& codec = m_codecs[static_cast<std::size_t>(index)];
    ComPtr<IBaseFilter> filter;
    HRESULT hr = CreateCodecFilter(codec, filter);
    if (SUCCEEDED(hr))
        hr = m_graph->GetGraphBuilder()->AddFilter(filter.Get(), codec.name);
    if (FAILED(hr)) {
        if (m_log)
            m_log->Log("CDSLibAudioCodec::Select() codec %ld not inserted (0x%08X)", static_cast<long>(index),
                       static_cast<unsigned>(hr));
        return hr;
    }
    ComPtr<IPin> output;
    GetOutputPin(filter.Get(), 0, output.Put());
    m_formatSelector.AttachPin(output.Get());
    m_codecFilter = filter;
    m_selected = index;
    m_selectedCodec = codec;
    m_settings = MakeSettings(codec.clsid, filter.Get());
    return S_OK;
}

HRESULT CDSLibAudioCodec::CreateCodecFilter(const AudioCodecInfo& codec, ComPtr<IBaseFilter>& filter)
{
    if (codec.kind == 3)
        return m_graph->GetFiltersManager().CreateFilter(codec.clsid, filter.Put());
    return E_FAIL;
}

std::unique_ptr<CDSLibBaseSettings> CDSLibAudioCodec::MakeSettings(REFCLSID clsid, IBaseFilter* filter) const
{
    IGraphBuilder* graph = m_graph->GetGraphBuilder();
    if (clsid == CLSID_VxMp3Encoder)
        return std::make_unique<CDSLibAudioLameMp3Settings>(graph, filter);
    if (clsid == CLSID_VxMpeg1AudioEncoder)
        return std::make_unique<CDSLibAudioMpeg1Settings>(graph, filter);
    return nullptr;
}

void CDSLibAudioCodec::RemoveCodec()
{
    m_settings.reset();
    if (m_codecFilter && m_graph && m_graph->GetGraphBuilder())
        m_graph->GetGraphBuilder()->RemoveFilter(m_codecFilter.Get());
    m_codecFilter.Reset();
    m_selectedCodec.Reset();
    m_formatSelector.AttachPin(nullptr);
}
