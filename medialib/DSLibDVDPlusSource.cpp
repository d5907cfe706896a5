/*
 * Builds and maintains the playback chain of a DVD: the disc source filter feeds a video decoder
 * and, if there is an audio output, an audio decoder. Open classifies the path and loads the
 * chain; Rebuild takes the filters out, applies pending choices on the source filter and connects
 * everything again. The source pin list holds the filter's own outputs, each flagged as in use or
 * not, and the selection methods change those flags before rewiring the decoders. The output list
 * holds the decoder outputs. Loading, rebuilding and switching run under m_lock, and switching
 * stops the graph first.
 */
#include "medialib/DSLibDVDPlusSource.h"

#include "medialib/DSLibGraph.h"
#include "medialib/DSLibGraphTools.h"
#include "medialib/DSLibMediaTypes.h"
#include "medialib/DSLibSourceType.h"
#include "platform/dshow/DShowGuids.h"

#include <string>

namespace {

constexpr const WCHAR* kSourceLoadName = u"VX DVD Source";
constexpr const WCHAR* kSourceRebuildName = u"DVD Source";
constexpr const WCHAR* kVideoDecoderName = u"VQ Mpeg Video decoder";
constexpr const WCHAR* kAudioDecoderName = u"AudioDecoder";
// The load path the classification derives (at most 259 characters).
constexpr std::size_t kLoadPathChars = 260;

// The DVD source filter's output of that name ("Audio 1", "Subpicture 0"), or null.
ComPtr<IPin> NamedOutput(IBaseFilter* filter, const std::string& name)
{
    ComPtr<IPin> pin;
    if (FAILED(filter->FindPin(ToWideText(name).c_str(), pin.Put())))
        return {};
    return pin;
}

bool IsSubpicturePin(IPin* pin)
{
    return PinOffersType(pin, MEDIATYPE_Video, &MEDIASUBTYPE_DVD_SUBPICTURE) == S_OK;
}

HRESULT AddEntry(CDSLibCnManager& list, IPin* pin, bool enabled)
{
    CDSLibCnPin record;
    HRESULT hr = record.SetFromPin(pin, -1);
    if (FAILED(hr))
        return hr;
    // SetFromPin turns the flag on, so the wanted state has to be stored after it.
    record.SetEnabled(enabled);
    return list.AddPin(record);
}

// The pin's connection type and its peer, when connected.
struct Connection {
    ComPtr<IPin> peer;
    CMediaType type;
};
Connection ConnectionOf(IPin* pin)
{
    Connection c;
    if (pin && SUCCEEDED(pin->ConnectedTo(c.peer.Put()))) {
        AM_MEDIA_TYPE mt{};
        if (SUCCEEDED(pin->ConnectionMediaType(&mt))) {
            // The type is copied before its block is freed. A null or unconnected pin leaves both
            // fields empty, which SwitchAudioChain tests for.
            c.type = mt;
            FreeMediaType(mt);
        }
    }
    return c;
}

} // namespace

CDLibDVDPlusSource::CDLibDVDPlusSource(IUnknown* outer, const char* name, CDSLibGraph* graph)
    : CDSLibDiscSource(outer, name, graph)
{
}

CDLibDVDPlusSource::~CDLibDVDPlusSource()
{
    RemoveChain();
    m_videoOutput.Reset();
    m_audioOutput.Reset();
    m_discFilter.Reset();
    m_videoDecoder.Reset();
    m_audioDecoder.Reset();
}

HRESULT CDLibDVDPlusSource::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IOldEncoderDVDControl) {
        // The reference is counted on the owner, where this class's AddRef and Release also go.
        GetOwner()->AddRef();
        *out = static_cast<IOldEncoderDVDControl*>(this);
        return S_OK;
    }
    return CDSLibDiscSource::NonDelegatingQueryInterface(iid, out);
}

HRESULT CDLibDVDPlusSource::Open(const WCHAR* path, int reserved)
{
    if (!path)
        return E_POINTER;
    // The video decoder is created late in Load, so its presence serves as the mark of an earlier
    // open.
    if (m_videoDecoder)
        return E_ACCESSDENIED;
    HRESULT hr = CDSLibBaseFileSource::Open(path, reserved);
    if (FAILED(hr))
        return hr;
    GUID type = GUID_NULL;
    WCHAR loadPath[kLoadPathChars] = {};
    hr = ClassifySource(path, &type, loadPath, kLoadPathChars);
    if (FAILED(hr))
        return hr;
    hr = Load(loadPath[0] ? loadPath : path);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CDLibDVDPlusSource::Load(const WCHAR* loadPath)
{
    CAutoLock lock(m_lock);
    RemoveChain();
    if (!m_graph || !m_graph->GetGraphBuilder())
        return E_POINTER;
    HRESULT hr = AddFilter(CLSID_VxDvdSource, kSourceLoadName, m_discFilter.Put());
    ComPtr<IFileSourceFilter> load;
    if (SUCCEEDED(hr))
        hr = m_discFilter.As(IID_IFileSourceFilter, load);
    if (SUCCEEDED(hr))
        hr = load->Load(loadPath, nullptr);
    ComPtr<IPin> video, audio;
    if (SUCCEEDED(hr))
        hr = GetPinOfType(m_discFilter.Get(), PINDIR_OUTPUT, 0, MEDIATYPE_Video, nullptr, video.Put());
    if (FAILED(hr))
        return hr;
    // Audio is optional, unlike video above: without an audio output the title loads with no audio
    // chain. An audio output whose decoder cannot be set up or connected fails the whole load.
    GetPinOfType(m_discFilter.Get(), PINDIR_OUTPUT, 0, MEDIATYPE_Audio, nullptr, audio.Put());
    if (audio && FAILED(hr = AddAudioDecoder(audio.Get())))
        return hr;
    if (FAILED(hr = AddFilter(m_videoDecoderClsid, kVideoDecoderName, m_videoDecoder.Put())))
        return hr;
    if (FAILED(hr = ConnectAfter(video.Get(), m_videoDecoder.Get(), m_videoOutput.Put())))
        return hr;
    hr = FillPinLists(video.Get(), audio.Get());
    if (SUCCEEDED(hr))
        m_loaded = true;
    return hr;
}

HRESULT CDLibDVDPlusSource::AddAudioDecoder(IPin* audio)
{
    IGraphBuilder* graph = m_graph->GetGraphBuilder();
    ComPtr<IBaseFilter> decoder;
    HRESULT hr = SelectAudioDecoder(decoder.Put(), graph, audio);
    if (FAILED(hr) || !decoder)
        return E_FAIL;
    hr = graph->AddFilter(decoder.Get(), kAudioDecoderName);
    if (FAILED(hr))
        return hr;
    // Entered in the filter set because DropAudioDecoder later removes the decoder through that
    // same set.
    m_filterSet.Add(decoder.Get());
    m_audioDecoder = decoder;
    return ConnectAfter(audio, m_audioDecoder.Get(), m_audioOutput.Put());
}

HRESULT CDLibDVDPlusSource::FillPinLists(IPin* video, IPin* audio)
{
    m_sourcePins.ClearPins();
    HRESULT hr = AddEntry(m_sourcePins, video, true);
    if (SUCCEEDED(hr) && audio)
        hr = AddEntry(m_sourcePins, audio, true);
    // The first audio output is already in the list as index 0, switched on. Named ones follow,
    // switched off, until a name is missing: with "Audio 1" and "Audio 2" found, the list has
    // three audio entries, 0 to 2.
    for (int i = 1; SUCCEEDED(hr) && audio; ++i) {
        ComPtr<IPin> further = NamedOutput(m_discFilter.Get(), "Audio " + std::to_string(i));
        if (!further)
            break;
        hr = AddEntry(m_sourcePins, further.Get(), false);
    }
    // Names run from "Subpicture 0" to at most "Subpicture 32". The first missing name, or a pin
    // without the sub-picture type, ends the list.
    for (int i = 0; SUCCEEDED(hr) && i < kMaxSubpictures; ++i) {
        ComPtr<IPin> sub = NamedOutput(m_discFilter.Get(), "Subpicture " + std::to_string(i));
        if (!sub || !IsSubpicturePin(sub.Get()))
            break;
        hr = AddEntry(m_sourcePins, sub.Get(), false);
    }
    return SUCCEEDED(hr) ? FillOutputList() : hr;
}

HRESULT CDLibDVDPlusSource::FillOutputList()
{
    m_outputPins.ClearPins();
    HRESULT hr = AddEntry(m_outputPins, m_videoOutput.Get(), true);
    if (SUCCEEDED(hr) && m_audioOutput)
        hr = AddEntry(m_outputPins, m_audioOutput.Get(), true);
    return hr;
}

void CDLibDVDPlusSource::DropAudioDecoder()
{
    // The references below are cleared even when there is no decoder, so this may be called
    // repeatedly.
    if (m_audioDecoder)
        m_filterSet.Remove(m_graph->GetFilterGraph(), m_audioDecoder.Get());
    m_audioDecoder.Reset();
    m_audioOutput.Reset();
}

HRESULT CDLibDVDPlusSource::ReconnectAudioDecoder(IPin* audio)
{
    IFilterGraph2* graph = m_graph->GetFilterGraph();
    if (m_audioDecoder) {
        // The decoder already held is tried first. If it cannot be added or connected, it is
        // dropped before another is selected, so the graph does not end up with both.
        HRESULT hr = graph->AddFilter(m_audioDecoder.Get(), kAudioDecoderName);
        if (SUCCEEDED(hr) && SUCCEEDED(ConnectAfter(audio, m_audioDecoder.Get(), m_audioOutput.Put())))
            return S_OK;
        DropAudioDecoder();
    }
    return AddAudioDecoder(audio);
}

HRESULT CDLibDVDPlusSource::Rebuild()
{
    CAutoLock lock(m_lock);
    if (!m_discFilter || !m_videoDecoder || !m_graph || !m_graph->GetFilterGraph())
        return E_POINTER;
    IFilterGraph2* graph = m_graph->GetFilterGraph();
    // The records refer to the old chain. They go first, so a failure before FillPinLists leaves
    // both lists empty.
    m_sourcePins.ClearPins();
    m_outputPins.ClearPins();
    // The member references keep the filters alive while they are out of the graph; the same
    // objects are added again below.
    HRESULT hr = graph->RemoveFilter(m_videoDecoder.Get());
    if (SUCCEEDED(hr) && m_audioDecoder)
        hr = graph->RemoveFilter(m_audioDecoder.Get());
    if (SUCCEEDED(hr))
        hr = graph->RemoveFilter(m_discFilter.Get());
    ComPtr<IDvdPlusControls2> controls;
    if (SUCCEEDED(hr))
        hr = m_discFilter.As(IID_IDvdPlusControls2, controls);
    // Apply runs while the source filter is outside the graph and unconnected. It can change the
    // streams, so the output pins are looked up afresh afterwards.
    if (SUCCEEDED(hr))
        hr = controls->Apply();
    if (SUCCEEDED(hr))
        hr = graph->AddFilter(m_discFilter.Get(), kSourceRebuildName);
    ComPtr<IPin> video, audio;
    if (SUCCEEDED(hr))
        hr = GetPinOfType(m_discFilter.Get(), PINDIR_OUTPUT, 0, MEDIATYPE_Video, nullptr, video.Put());
    if (SUCCEEDED(hr))
        hr = graph->AddFilter(m_videoDecoder.Get(), kVideoDecoderName);
    if (SUCCEEDED(hr))
        hr = ConnectAfter(video.Get(), m_videoDecoder.Get(), m_videoOutput.Put());
    if (FAILED(hr))
        return hr;
    GetPinOfType(m_discFilter.Get(), PINDIR_OUTPUT, 0, MEDIATYPE_Audio, nullptr, audio.Put());
    // The applied title may have no audio output; the old decoder is then let go instead of being
    // put back.
    if (audio)
        hr = ReconnectAudioDecoder(audio.Get());
    else
        DropAudioDecoder();
    if (FAILED(hr))
        return hr;
    // Refilling switches the first audio stream on and the others and all sub-pictures off, so an
    // earlier stream selection does not survive a rebuild.
    hr = FillPinLists(video.Get(), audio.Get());
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CDLibDVDPlusSource::CallControl4(int value)
{
    CAutoLock lock(m_lock);
    return SelectTitle(value);
}

HRESULT CDLibDVDPlusSource::CallControl3And5(int value)
{
    CAutoLock lock(m_lock);
    LONG title = 0;
    GetSelectedTitle(&title);
    return SelectChapter(title, value);
}

HRESULT CDLibDVDPlusSource::StopGraph()
{
    IMediaControl* control = m_graph ? m_graph->GetMediaControl() : nullptr;
    return control ? control->Stop() : E_POINTER;
}

IPin* CDLibDVDPlusSource::EntryOf(int kind, int index)
{
    if (index < 0 || index >= m_sourcePins.GetPinCount(kind))
        return nullptr;
    return m_sourcePins.GetPin(kind, index);
}

void CDLibDVDPlusSource::EnableOnly(int kind, int index)
{
    // An index that matches no entry switches the whole kind off; ShowSubpicture passes -1 for
    // that.
    for (int i = 0; i < m_sourcePins.GetPinCount(kind); ++i)
        m_sourcePins.SetPinEnabled(kind, i == index, i);
}

HRESULT CDLibDVDPlusSource::Describe(int kind, int index, void* info)
{
    IPin* pin = EntryOf(kind, index);
    if (!pin)
        return E_INVALIDARG;
    ComPtr<IDvdStreamDescription> description;
    HRESULT hr = pin->QueryInterface(IID_IDvdStreamDescription, description.PutVoid());
    if (FAILED(hr))
        return hr;
    // The cast is unchecked: the caller must pass the structure that belongs to the kind.
    return kind == kStreamAudio ? description->DescribeAudio(static_cast<DvdAudioStreamInfo*>(info))
                                : description->DescribeSubpicture(static_cast<DvdSubpictureInfo*>(info));
}

int CDLibDVDPlusSource::FindById(int kind, int id)
{
    for (int i = 0; i < m_sourcePins.GetPinCount(kind); ++i) {
        DvdAudioStreamInfo audio{};
        DvdSubpictureInfo sub{};
        bool isAudio = kind == kStreamAudio;
        // An entry that cannot be described is passed over. The result is a position within the
        // kind, which is what EntryOf and EnableOnly take.
        if (SUCCEEDED(Describe(kind, i, isAudio ? static_cast<void*>(&audio) : static_cast<void*>(&sub))) &&
            (isAudio ? audio.streamId : sub.streamId) == id)
            return i;
    }
    return -1;
}

HRESULT CDLibDVDPlusSource::CountEntries(int kind, int* count)
{
    CAutoLock lock(m_lock);
    if (!m_discFilter || !count)
        return E_POINTER;
    *count = m_sourcePins.GetPinCount(kind);
    return S_OK;
}

HRESULT CDLibDVDPlusSource::EntryInfo(int kind, int index, bool* selected, void* info)
{
    CAutoLock lock(m_lock);
    if (!m_discFilter || !selected || !info)
        return E_POINTER;
    HRESULT hr = Describe(kind, index, info);
    if (FAILED(hr))
        return hr;
    *selected = m_sourcePins.IsPinEnabled(kind, index) != 0;
    return S_OK;
}

HRESULT CDLibDVDPlusSource::GetAudioTrackCount(int* count)
{
    return CountEntries(kStreamAudio, count);
}

HRESULT CDLibDVDPlusSource::GetAudioTrackInfo(int index, bool* selected, void* info)
{
    return EntryInfo(kStreamAudio, index, selected, info);
}

HRESULT CDLibDVDPlusSource::GetSubpictureCount(int* count)
{
    return CountEntries(kStreamSubpicture, count);
}

HRESULT CDLibDVDPlusSource::GetSubpictureInfo(int index, bool* selected, void* info)
{
    return EntryInfo(kStreamSubpicture, index, selected, info);
}

template <class Call>
HRESULT CDLibDVDPlusSource::WithGraphStopped(Call call)
{
    CAutoLock lock(m_lock);
    if (!m_discFilter)
        return E_POINTER;
    // If the graph cannot be stopped, the call is not made and the chain stays as it was.
    HRESULT hr = StopGraph();
    return FAILED(hr) ? hr : call();
}

HRESULT CDLibDVDPlusSource::SelectAudioTrack(int index, int)
{
    return WithGraphStopped([&]() -> HRESULT {
        // Tested before EnableOnly, which would switch every audio entry off for an index past the
        // end.
        if (!EntryOf(kStreamAudio, index))
            return E_INVALIDARG;
        EnableOnly(kStreamAudio, index);
        HRESULT hr = SwitchAudioChain();
        return FAILED(hr) ? hr : S_OK;
    });
}

HRESULT CDLibDVDPlusSource::SelectAudioTrackById(int id, int)
{
    return WithGraphStopped([&]() -> HRESULT {
        int index = FindById(kStreamAudio, id);
        // An unknown id gives S_FALSE and changes no flags, whereas a bad index in
        // SelectAudioTrack is an error.
        if (index < 0)
            return S_FALSE;
        EnableOnly(kStreamAudio, index);
        return SwitchAudioChain();
    });
}

HRESULT CDLibDVDPlusSource::SwitchAudioChain()
{
    if (!m_graph || !m_graph->GetMediaControl())
        return E_POINTER;
    m_graph->GetMediaControl()->Stop();
    IFilterGraph2* graph = m_graph->GetFilterGraph();
    ComPtr<IPin> decoderInput, decoderOutput;
    Connection upstream, downstream;
    if (m_audioDecoder) {
        // Peers and types on both sides are noted before RemoveFilter, which breaks those
        // connections.
        GetInputPin(m_audioDecoder.Get(), 0, decoderInput.Put());
        upstream = ConnectionOf(decoderInput.Get());
        GetOutputPin(m_audioDecoder.Get(), 0, decoderOutput.Put());
        downstream = ConnectionOf(decoderOutput.Get());
        graph->RemoveFilter(m_audioDecoder.Get());
    }
    IPin* audio = nullptr;
    for (int i = 0; i < m_sourcePins.GetPinCount(kStreamAudio) && !audio; ++i)
        if (m_sourcePins.IsPinEnabled(kStreamAudio, i))
            audio = EntryOf(kStreamAudio, i);
    if (!audio) {
        DropAudioDecoder();
        return S_FALSE;
    }
    HRESULT hr = E_FAIL;
    // The old decoder is reused only if the new stream accepts the type the old one was connected
    // with. With no decoder or no known type, hr stays E_FAIL and a new decoder is selected below.
    if (m_audioDecoder && SUCCEEDED(graph->AddFilter(m_audioDecoder.Get(), kAudioDecoderName)) &&
        upstream.type.IsValid())
        hr = graph->ConnectDirect(audio, decoderInput.Get(), &upstream.type);
    if (SUCCEEDED(hr)) {
        m_audioOutput = decoderOutput;
    } else {
        DropAudioDecoder();
        if (FAILED(hr = AddAudioDecoder(audio)))
            return hr;
    }
    // Whatever was connected after the old decoder is joined to the current output, first with the
    // former type. If that is refused, Connect negotiates a type and may insert further filters.
    // With nothing downstream the step is skipped.
    if (downstream.peer) {
        hr = graph->ConnectDirect(m_audioOutput.Get(), downstream.peer.Get(), &downstream.type);
        if (FAILED(hr))
            hr = graph->Connect(m_audioOutput.Get(), downstream.peer.Get());
    }
    if (SUCCEEDED(hr)) // the output list follows a decoder that changed
        hr = FillOutputList();
    return hr;
}

HRESULT CDLibDVDPlusSource::ShowSubpicture(int index)
{
    // Sub-pictures go into the second input of this one decoder class; with another class nothing
    // is changed.
    if (m_videoDecoderClsid != CLSID_VxMpegVideoDecoder || !m_videoDecoder)
        return S_FALSE;
    ComPtr<IPin> input;
    HRESULT hr = GetInputPin(m_videoDecoder.Get(), 1, input.Put());
    if (FAILED(hr))
        return hr;
    ComPtr<IPin> peer;
    if (SUCCEEDED(input->ConnectedTo(peer.Put()))) {
        // Disconnect acts on a single pin, so both ends of the connection need their own call.
        m_graph->GetFilterGraph()->Disconnect(peer.Get());
        m_graph->GetFilterGraph()->Disconnect(input.Get());
    }
    // All sub-pictures are off from here on, so an index outside the list, such as -1, hides them
    // and returns S_FALSE.
    EnableOnly(kStreamSubpicture, -1);
    IPin* sub = EntryOf(kStreamSubpicture, index);
    if (!sub)
        return S_FALSE;
    m_sourcePins.SetPinEnabled(kStreamSubpicture, true, index);
    const AM_MEDIA_TYPE* mt = m_sourcePins.GetPinPreferredType(kStreamSubpicture, index);
    hr = mt ? m_graph->GetFilterGraph()->ConnectDirect(sub, input.Get(), mt) : E_FAIL;
    if (FAILED(hr))
        hr = m_graph->GetGraphBuilder()->Connect(sub, input.Get());
    return hr;
}

HRESULT CDLibDVDPlusSource::SelectSubpicture(int index, int)
{
    // Hiding sub-pictures counts as success here: the S_FALSE of ShowSubpicture becomes S_OK, and
    // only a failure is reported as S_FALSE.
    return WithGraphStopped([&] { return SUCCEEDED(ShowSubpicture(index)) ? S_OK : S_FALSE; });
}

HRESULT CDLibDVDPlusSource::SelectSubpictureById(int id, int)
{
    return WithGraphStopped([&] {
        // An unknown id arrives as -1 and hides the sub-pictures. Unlike selection by index, that
        // S_FALSE is passed on.
        HRESULT hr = ShowSubpicture(FindById(kStreamSubpicture, id));
        return FAILED(hr) ? S_FALSE : hr;
    });
}
