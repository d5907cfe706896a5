/*
 * Builds and keeps the filter chain that plays a CD track: reader into wave parser into
 * visualisation, whose video and audio pins are listed as the source's outputs. Open drops the
 * chain of an earlier Open and has BuildChain make a new one, while Rebuild keeps the filters and
 * only renews the parser's connections. Both hold m_lock while they touch the chain, and both join
 * the filters through ConnectParser, which takes no lock itself.
 */
#include "medialib/DSLibAudioCDSource.h"

#include "medialib/DSLibGraph.h"
#include "medialib/DSLibGraphTools.h"
#include "platform/dshow/DShowGuids.h"

namespace {

constexpr const WCHAR* kCdSourceName = u"VX CD Audio Source";
constexpr const WCHAR* kParserName = u"MS Wave parser";
constexpr const WCHAR* kVisualizationName = u"VX Visualization";

// The frame rate of a picture that reports none.
void DefaultFrameRate(VideoStreamInfo* info)
{
    // A reported 0 or 0.5 becomes 25, while exactly 1.0 is kept.
    if (info->frameRate < 1.0)
        info->frameRate = 25.0;
}

HRESULT AddToList(CDSLibCnManager& list, IPin* pin)
{
    CDSLibCnPin record;
    HRESULT hr = record.SetFromPin(pin, -1);
    return FAILED(hr) ? hr : list.AddPin(record);
}

} // namespace

CDSLibAudioCDSource::CDSLibAudioCDSource(IUnknown* outer, const char* name, CDSLibGraph* graph)
    : CDSLibDiscSource(outer, name, graph)
{
}

CDSLibAudioCDSource::~CDSLibAudioCDSource()
{
    RemoveChain();
    m_discFilter.Reset();
    m_parser.Reset();
    m_visualization.Reset();
}

HRESULT CDSLibAudioCDSource::Open(const WCHAR* path, int reserved)
{
    HRESULT hr = CDSLibBaseFileSource::Open(path, reserved);
    if (FAILED(hr))
        return hr;
    CAutoLock lock(m_lock);
    // A repeated Open must let go of the earlier filters first, so that BuildChain starts from
    // empty pointers.
    RemoveChain();
    m_discFilter.Reset();
    m_parser.Reset();
    m_visualization.Reset();
    return BuildChain();
}

// Stops at the first failure without undoing earlier steps: filters already made stay in the
// members until the next Open or the destructor.
HRESULT CDSLibAudioCDSource::BuildChain()
{
    if (!m_graph || !m_graph->GetGraphBuilder())
        return E_POINTER;
    ComPtr<IPin> cdOutput;
    HRESULT hr = AddReader(CLSID_VxCdAudioSource, kCdSourceName, m_discFilter.Put(), cdOutput.Put());
    if (FAILED(hr))
        return hr;
    if (FAILED(hr = AddToList(m_sourcePins, cdOutput.Get())))
        return hr;
    if (FAILED(hr = AddFilter(CLSID_WaveParser, kParserName, m_parser.Put())))
        return hr;
    if (FAILED(hr = AddFilter(CLSID_VxVisualization, kVisualizationName, m_visualization.Put())))
        return hr;
    if (FAILED(hr = ConnectParser()))
        return hr;
    ComPtr<IPin> video, audio;
    hr = GetPinOfType(m_visualization.Get(), PINDIR_OUTPUT, 0, MEDIATYPE_Video, nullptr, video.Put());
    if (SUCCEEDED(hr))
        hr = GetPinOfType(m_visualization.Get(), PINDIR_OUTPUT, 0, MEDIATYPE_Audio, nullptr, audio.Put());
    if (SUCCEEDED(hr))
        hr = AddToList(m_outputPins, video.Get());
    if (SUCCEEDED(hr))
        hr = AddToList(m_outputPins, audio.Get());
    // Set only once both output pins are found and listed, so a half-built chain does not set it.
    if (SUCCEEDED(hr))
        m_loaded = true;
    return FAILED(hr) ? hr : S_OK;
}

// Looks the pins up afresh from the filters on each call, which lets it serve both the first build
// and a Rebuild.
HRESULT CDSLibAudioCDSource::ConnectParser()
{
    ComPtr<IPin> cdOutput, parserOutput;
    HRESULT hr = GetOutputPin(m_discFilter.Get(), 0, cdOutput.Put());
    if (SUCCEEDED(hr))
        hr = ConnectAfter(cdOutput.Get(), m_parser.Get(), parserOutput.Put());
    ComPtr<IPin> visInput;
    if (SUCCEEDED(hr))
        hr = GetInputPin(m_visualization.Get(), 0, visInput.Put());
    if (SUCCEEDED(hr))
        hr = m_graph->GetGraphBuilder()->Connect(parserOutput.Get(), visInput.Get());
    return hr;
}

HRESULT CDSLibAudioCDSource::Rebuild()
{
    CAutoLock lock(m_lock);
    // Checked under the lock, since an Open on another thread resets these pointers.
    if (!m_visualization || !m_parser || !m_graph || !m_graph->GetFilterGraph())
        return E_POINTER;
    IFilterGraph2* graph = m_graph->GetFilterGraph();
    // Removing a filter from the graph breaks its pin connections; m_parser's own reference keeps
    // the filter alive until it is added again.
    HRESULT hr = graph->RemoveFilter(m_parser.Get());
    if (SUCCEEDED(hr))
        hr = graph->AddFilter(m_parser.Get(), kParserName);
    if (SUCCEEDED(hr))
        hr = ConnectParser();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CDSLibAudioCDSource::GetVideoStreamInfo(int index, VideoStreamInfo* info)
{
    HRESULT hr = CDSLibBaseFileSource::GetVideoStreamInfo(index, info);
    if (SUCCEEDED(hr))
        DefaultFrameRate(info);
    return hr;
}

HRESULT CDSLibAudioCDSource::GetSourceVideoStreamInfo(int index, VideoStreamInfo* info)
{
    // The picture is generated from the sound, so the source has no video record apart from the
    // output's.
    return GetVideoStreamInfo(index, info);
}
