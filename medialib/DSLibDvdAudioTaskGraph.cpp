/*
 * Builds and drives the filter graph that turns one task into one audio file. SetUpOutput adds the
 * writer and any encoder and works out the PCM format wanted; for each segment OpenSegment then
 * swaps the filters on the source side and ConnectSegment joins them to that output, which stays
 * in place. The first segment connected fixes m_connectionType, and the later ones must meet it,
 * through a transformer if need be. FinishFile or DiscardFile has to come before Clear, which lets
 * the writer go. The CD source outlives Clear, so that later tasks can use it again.
 */
#include "medialib/DSLibDvdAudioTaskGraph.h"

#include "medialib/DSLibGraphTools.h"
#include "medialib/DSLibMediaTypes.h"
#include "medialib/DSLibOutsideFilters.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Module.h"
#include "platform/dshow/DShowGuids.h"
#include "platform/filters/DiscSourceInterfaces.h"
#include "platform/win/Utf8Text.h"
#include "platform/win/WideText.h"

#include <cstring>

namespace {

// Room for the longest name and for a value of the most characters in UTF-8.
constexpr std::size_t kTagNameChars = 20, kTagValueBytes = 4 * CDSLibDvdAudioTaskGraph::kTagValueCharacters + 1;

// Guards g_lameLibrary, which graphs on several threads read while setting up MP3 tasks.
std::mutex g_lameNameMutex;
std::string g_lameLibrary = "libmp3lame.so.0";

// Only probes whether the library can be loaded: the module is freed at once and nothing in it is
// called. The name is copied first, so that the lock is not held during the load.
bool LameLoads()
{
    std::string name;
    {
        std::lock_guard<std::mutex> lock(g_lameNameMutex);
        name = g_lameLibrary;
    }
    HMODULE module = LoadLibraryA(name.c_str());
    if (module)
        FreeLibrary(module);
    return module != nullptr;
}

// The decoder class and name for a DVD audio pin's type; false for none.
bool DvdDecoderFor(const AM_MEDIA_TYPE& mt, CLSID* clsid, const WCHAR** name)
{
    // Subtypes made from a wave format tag differ only in Data1. With Data1 zeroed they equal the
    // common base, and the tag is then read from Data1: 00000092-0000-0010-8000-00AA00389B71 gives
    // 0x0092. Another subtype gives 0, which matches none of the tags below.
    GUID base = mt.subtype;
    base.Data1 = 0;
    WORD tag = base == GUID{0, 0, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}} ? WORD(mt.subtype.Data1) : 0;
    if (mt.subtype == MEDIASUBTYPE_DOLBY_AC3 || tag == 0x0092 || tag == 0x0240 || tag == 0x0241) {
        *clsid = CLSID_Ac3Decoder;
        *name = u"AC3 Decoder";
    } else if (mt.subtype == MEDIASUBTYPE_MPEG1Packet || mt.subtype == MEDIASUBTYPE_MPEG1Payload ||
               mt.subtype == MEDIASUBTYPE_MPEG2_AUDIO || tag == 0x0050) {
        *clsid = CLSID_VxMpegAudioDecoder;
        *name = u"MPEG Decoder";
    } else if (mt.subtype == MEDIASUBTYPE_DVD_LPCM_AUDIO) {
        *clsid = CLSID_VxLpcmDecoder;
        *name = u"LPCM Decoder";
    } else {
        return false;
    }
    return true;
}

} // namespace

void CDSLibDvdAudioTaskGraph::SetLameLibraryName(const std::string& name)
{
    // LameLoads reads the name anew for each MP3 task, so a change counts from the next one set
    // up.
    std::lock_guard<std::mutex> lock(g_lameNameMutex);
    g_lameLibrary = name;
}

// The lock belongs to the caller and is kept by reference, so it must outlive the graph.
CDSLibDvdAudioTaskGraph::CDSLibDvdAudioTaskGraph(std::mutex& taskFieldsLock)
    : m_taskFieldsLock(taskFieldsLock), m_transformerClsid(CLSID_ACMWrapper)
{
}

CDSLibDvdAudioTaskGraph::~CDSLibDvdAudioTaskGraph()
{
    // Clear leaves the CD source held, hence the separate release after it.
    Clear();
    ReleaseCdSource();
}

HRESULT CDSLibDvdAudioTaskGraph::Prepare()
{
    HRESULT hr = Stop();
    if (FAILED(hr))
        return hr;
    ComPtr<IMediaFilter> filter;
    // Without a reference clock the samples are not held back to their presentation times, so the
    // graph runs as fast as its filters work instead of at playing speed. The clock is taken away
    // while the graph is stopped.
    if (SUCCEEDED(m_graph.GetFilterGraph()->QueryInterface(IID_IMediaFilter, filter.PutVoid())))
        filter->SetSyncSource(nullptr);
    return Stop();
}

HRESULT CDSLibDvdAudioTaskGraph::Stop()
{
    IMediaControl* control = m_graph.GetMediaControl();
    return control ? control->Stop() : E_UNEXPECTED;
}

HRESULT CDSLibDvdAudioTaskGraph::Run()
{
    // Takes the media control for granted, unlike Stop; a successful Prepare has shown that there
    // is one.
    return m_graph.GetMediaControl()->Run();
}

void CDSLibDvdAudioTaskGraph::ReleaseCdSource()
{
    // m_cdSourcePath may keep its old value, because LoadCdSource compares it only while a source
    // is held.
    SafeRelease(m_cdSource);
}

void CDSLibDvdAudioTaskGraph::ReleaseSegmentFilters()
{
    IFilterGraph2* graph = m_graph.GetFilterGraph();
    // Taking the filters out of the graph also breaks their connections, which frees the input pin
    // of the transformer, encoder or writer for the next segment. Those three stay in the graph.
    for (IBaseFilter** filter : {&m_source, &m_afterSource}) {
        if (*filter && graph)
            graph->RemoveFilter(*filter);
        SafeRelease(*filter);
    }
}

HRESULT CDSLibDvdAudioTaskGraph::Clear()
{
    // Drops the references held here before the graph itself is emptied. m_cdSource is left out on
    // purpose: it holds the opened disc for the next task.
    for (IBaseFilter** filter : {&m_writer, &m_encoder, &m_transformer, &m_source, &m_afterSource})
        SafeRelease(*filter);
    m_connectionType = CMediaType();
    // Without a graph builder there is no graph to empty, which counts as success.
    return m_graph.GetGraphBuilder() ? m_graph.ClearGraph() : S_OK;
}

HRESULT CDSLibDvdAudioTaskGraph::OpenSegment(const DvdAudioSegment& segment, HRESULT* runResult)
{
    // The result says why this segment cannot be opened. runResult is written only for a source
    // kind that is neither DVD nor audio CD, so the caller can tell that case from the failure of
    // a single segment.
    if (segment.rejected)
        return E_FAIL;
    if (segment.IsDvd())
        return OpenDvdSegment(segment);
    // Reached only by segments that are not DVD titles: a DVD segment with enabled at 0 is still
    // opened, a CD track is refused.
    if (!segment.enabled)
        return E_FAIL;
    if (segment.IsAudioCd())
        return OpenCdSegment(segment);
    *runResult = E_INVALIDARG;
    return E_INVALIDARG;
}

// ---- the task's output

HRESULT CDSLibDvdAudioTaskGraph::SetUpOutput(DvdAudioTask& task)
{
    // The path and the format are checked before a filter is added, so a task refused here leaves
    // the graph as it was.
    if (task.outputFile.empty())
        return E_POINTER;
    const GUID& format = task.outputFormat;
    if (format != kOutputFormatWav && format != kOutputFormatMp3 && format != kOutputFormatOgg &&
        format != kOutputFormatWma)
        return E_INVALIDARG;
    HRESULT hr = m_graph.AddFilterByClsid(&m_writer, CLSID_VxAudioWriter, u"VX Audio Writer");
    ComPtr<IFileSinkFilter2> sink;
    ComPtr<IVxAudioWriter> writer;
    if (SUCCEEDED(hr))
        hr = m_writer->QueryInterface(IID_IFileSinkFilter2, sink.PutVoid());
    if (SUCCEEDED(hr))
        hr = sink->SetFileName(ToWideText(task.outputFile).c_str(), nullptr);
    if (SUCCEEDED(hr))
        hr = m_writer->QueryInterface(IID_IVxAudioWriter, writer.PutVoid());
    if (SUCCEEDED(hr))
        hr = writer->SetOutputFormat(format);
    if (SUCCEEDED(hr))
        hr = writer->SetSyncOnFinish(FALSE); // the run syncs its files at its end
    // Both stay null for a WAV file, which skips the tags and the encoder settings below.
    ComPtr<IUnknown> settings, tags;
    if (SUCCEEDED(hr))
        hr = AddEncoder(task, settings.Put(), tags.Put());
    ComPtr<IVxMediaTags> tagSink;
    if (SUCCEEDED(hr) && tags)
        tags->QueryInterface(IID_IVxMediaTags, tagSink.PutVoid());
    int count = 0;
    task.tags.GetCount(&count);
    // Tags are optional: one that cannot be read or set is passed over and does not fail the task.
    for (int i = 0; SUCCEEDED(hr) && tagSink && i < count; ++i) {
        char name[kTagNameChars], value[kTagValueBytes];
        if (SUCCEEDED(task.tags.GetComment(i, name, sizeof(name), value, sizeof(value))))
            tagSink->SetTag(name, CutUtf8Characters(value, kTagValueCharacters).c_str());
    }
    // Must come before m_wantedFormat is filled in, since it may change the task's channels and
    // rate to what the encoder accepts.
    if (SUCCEEDED(hr) && settings)
        hr = ApplyEncoderSettings(task, settings.Get());
    if (FAILED(hr))
        return hr;
    // Forgets the type of an earlier task, so that the first segment of this one sets it again.
    m_connectionType = CMediaType();
    // Bytes in one 16-bit sample frame: 2 channels give 4, and at 44100 Hz that makes 176400 bytes
    // a second.
    WORD align = WORD(task.channels * 16 / 8);
    m_wantedFormat = {WAVE_FORMAT_PCM, WORD(task.channels), DWORD(task.sampleRate), DWORD(align) * DWORD(task.sampleRate),
                      align, 16, 0};
    return S_OK;
}

// The encoder of the format, and where its settings and tags are set.
HRESULT CDSLibDvdAudioTaskGraph::AddEncoder(const DvdAudioTask& task, IUnknown** settings, IUnknown** tags)
{
    const GUID& format = task.outputFormat;
    // m_encoder stays null, so the code that looks for the encoder falls back to the writer.
    if (format == kOutputFormatWav)
        return S_OK;
    if (format == kOutputFormatWma) {
        // For WMA the writer takes the settings and the tags itself, and m_encoder stays null here
        // too.
        m_writer->QueryInterface(IID_IVxEncoderSettings, reinterpret_cast<void**>(settings));
        m_writer->QueryInterface(IID_IVxMediaTags, reinterpret_cast<void**>(tags));
        return S_OK;
    }
    bool mp3 = format == kOutputFormatMp3;
    bool lame = mp3 && LameLoads();
    CLSID clsid = !mp3 ? CLSID_VxOggVorbisEncoder : lame ? CLSID_VxMp3Encoder : CLSID_VxMp3AcmEncoder;
    const WCHAR* name = !mp3 ? u"VX OggVorbisEncoder" : lame ? u"VX MP3 Encoder" : u"VX MP3 ACM";
    HRESULT hr = m_graph.AddFilterByClsid(&m_encoder, clsid, name);
    if (FAILED(hr))
        return hr;
    // The query's result is not checked: an encoder without this interface leaves settings null,
    // and SetUpOutput then goes on without applying any. The tags go to the writer for MP3 but to
    // the encoder for Ogg.
    m_encoder->QueryInterface(IID_IVxEncoderSettings, reinterpret_cast<void**>(settings));
    (mp3 ? static_cast<IUnknown*>(m_writer) : m_encoder)->QueryInterface(IID_IVxMediaTags, reinterpret_cast<void**>(tags));
    return S_OK;
}

HRESULT CDSLibDvdAudioTaskGraph::ApplyEncoderSettings(DvdAudioTask& task, IUnknown* unknown)
{
    ComPtr<IVxEncoderSettings> settings;
    if (FAILED(unknown->QueryInterface(IID_IVxEncoderSettings, settings.PutVoid())))
        return E_NOINTERFACE;
    // The task counts in kbit/s and the encoder in bit/s, so 192 becomes 192000. The values are
    // passed by address because SetFormat may change them.
    LONG rate = task.sampleRate, channels = task.channels, bits = 16, bitRate = task.bitRate * 1000, vbr = 3;
    bool variable = task.vbrMode == 1 || task.vbrMode == 3;
    HRESULT hr = settings->SetFormat(&rate, &channels, &bits, 0, 0, &bitRate, 0, variable ? &vbr : nullptr, 0, 0);
    // A result of 1 is a success in which the encoder may have altered the values, so they are
    // written back: a bit rate of 160000 is stored as 160.
    if (hr == 1) {
        std::lock_guard<std::mutex> lock(m_taskFieldsLock);
        task.SetAudioFormat(bitRate / 1000, channels, rate);
        return S_OK;
    }
    if (SUCCEEDED(hr))
        return S_OK;
    {
        // The encoder refused the format, so the task falls back to 128 kbit/s, stereo, 48000 Hz,
        // without variable bit rate. The task is changed before the second attempt, and keeps
        // these values even if that fails as well.
        std::lock_guard<std::mutex> lock(m_taskFieldsLock);
        task.SetAudioFormat(128, 2, 48000);
    }
    rate = 48000;
    channels = 2;
    bitRate = 128000;
    hr = settings->SetFormat(&rate, &channels, &bits, 0, 0, &bitRate, 0, nullptr, 0, 0);
    return FAILED(hr) ? E_FAIL : S_OK;
}

// ---- opening segments

// The CD source of the path, loaded once a run in each graph: the tasks of
// one disc that a graph makes share it, so that it opens the disc and reads
// its table of contents only once.
HRESULT CDSLibDvdAudioTaskGraph::LoadCdSource(const std::string& path)
{
    if (!m_cdSource || m_cdSourcePath != path) {
        SafeRelease(m_cdSource);
        HRESULT hr = m_graph.GetFiltersManager().CreateFilter(CLSID_VxCdAudioSource, &m_cdSource);
        ComPtr<IFileSourceFilter> load;
        if (SUCCEEDED(hr))
            hr = m_cdSource->QueryInterface(IID_IFileSourceFilter, load.PutVoid());
        if (SUCCEEDED(hr))
            hr = load->Load(ToWideText(path).c_str(), nullptr);
        // A source that did not load is dropped, so the next segment with this path starts afresh
        // instead of finding a half-opened one. The path is remembered only after a success.
        if (FAILED(hr)) {
            SafeRelease(m_cdSource);
            return hr;
        }
        m_cdSourcePath = path;
    }
    // m_source gets a reference of its own: ReleaseSegmentFilters gives that one back after the
    // segment, while m_cdSource keeps the disc open.
    m_source = m_cdSource;
    m_source->AddRef();
    return S_OK;
}

HRESULT CDSLibDvdAudioTaskGraph::OpenCdSegment(const DvdAudioSegment& segment)
{
    // The shared source may still be in the graph from the last track; it has to leave before
    // another track is selected and it is added again.
    ReleaseSegmentFilters();
    HRESULT hr = LoadCdSource(segment.sourcePath);
    ComPtr<IDvdPlusInfo> info;
    ComPtr<IDvdPlusControls2> controls;
    if (SUCCEEDED(hr))
        hr = m_source->QueryInterface(IID_IDvdPlusInfo, info.PutVoid());
    if (SUCCEEDED(hr))
        hr = m_source->QueryInterface(IID_IDvdPlusControls2, controls.PutVoid());
    LONG tracks = 0;
    if (SUCCEEDED(hr))
        hr = info->GetChapterCount(0, &tracks);
    // More chapters than the disc has tracks are refused: 13 entries fail on a disc of 12.
    if (SUCCEEDED(hr) && std::size_t(tracks) < segment.chapters.size())
        hr = E_INVALIDARG;
    // Without chapters title 0 is selected as a whole. Otherwise the first entry alone picks the
    // track; further entries matter only to the check above.
    if (SUCCEEDED(hr))
        hr = segment.chapters.empty() ? controls->SelectTitle(0) : controls->SelectChapter(0, segment.GetChapter(0));
    if (SUCCEEDED(hr))
        hr = controls->Apply();
    if (SUCCEEDED(hr))
        hr = m_graph.GetFilterGraph()->AddFilter(m_source, u"VX AudioCD Source");
    if (SUCCEEDED(hr))
        hr = m_graph.AddFilterByClsid(&m_afterSource, CLSID_WaveParser, u"MS Wave parser");
    ComPtr<IPin> out, in;
    if (SUCCEEDED(hr))
        hr = GetOutputPin(m_source, 0, out.Put());
    if (SUCCEEDED(hr))
        hr = GetInputPin(m_afterSource, 0, in.Put());
    return SUCCEEDED(hr) ? m_graph.GetGraphBuilder()->Connect(out.Get(), in.Get()) : hr;
}

HRESULT CDSLibDvdAudioTaskGraph::OpenDvdSegment(const DvdAudioSegment& segment)
{
    ReleaseSegmentFilters();
    // Each DVD segment gets a new source, where CD segments share one.
    HRESULT hr = m_graph.GetFiltersManager().CreateFilter(CLSID_VxDvdSource, &m_source);
    if (SUCCEEDED(hr))
        hr = LoadDvdSource(segment);
    if (SUCCEEDED(hr))
        hr = SelectDvdTitle(segment);
    if (SUCCEEDED(hr))
        hr = m_graph.GetFilterGraph()->AddFilter(m_source, u"VX DVD Source");
    // m_afterSource is still null at this point, which ConnectSegment answers with E_INVALIDARG.
    if (FAILED(hr) || (segment.audioStreamId == 0 && segment.audioPinIndex < 0))
        return hr; // without a stream the connection fails later
    ComPtr<IPin> pin;
    hr = ChooseDvdAudioPin(segment, pin.Put());
    return SUCCEEDED(hr) ? AddDvdDecoder(pin.Get()) : hr;
}

// The path as given, else its title set 1 (the whole path, nothing cut).
HRESULT CDSLibDvdAudioTaskGraph::LoadDvdSource(const DvdAudioSegment& segment)
{
    ComPtr<IFileSourceFilter> load;
    HRESULT hr = m_source->QueryInterface(IID_IFileSourceFilter, load.PutVoid());
    if (FAILED(hr))
        return hr;
    hr = load->Load(ToWideText(segment.sourcePath).c_str(), nullptr);
    // If "/disc/VIDEO_TS" does not load, "/disc/VIDEO_TS/VTS_01_1.IFO" is tried.
    if (FAILED(hr))
        hr = load->Load(ToWideText(segment.sourcePath + "/VTS_01_1.IFO").c_str(), nullptr);
    return hr;
}

HRESULT CDSLibDvdAudioTaskGraph::SelectDvdTitle(const DvdAudioSegment& segment)
{
    ComPtr<IDvdPlusInfo> info;
    ComPtr<IDvdPlusControls2> controls;
    HRESULT hr = m_source->QueryInterface(IID_IDvdPlusInfo, info.PutVoid());
    if (SUCCEEDED(hr))
        hr = m_source->QueryInterface(IID_IDvdPlusControls2, controls.PutVoid());
    LONG titles = 0, chapters = 0;
    if (SUCCEEDED(hr))
        hr = info->GetTitleCount(&titles);
    // Titles count from 0, so with 3 titles the valid numbers are 0 to 2, and the unset value -1
    // fails.
    if (SUCCEEDED(hr) && (segment.title < 0 || segment.title >= titles))
        hr = E_FAIL;
    if (SUCCEEDED(hr))
        hr = info->GetChapterCount(segment.title, &chapters);
    if (SUCCEEDED(hr))
        hr = controls->SelectTitle(segment.title);
    if (SUCCEEDED(hr) && !segment.chapters.empty())
        hr = controls->SelectChapter(segment.title, segment.GetChapter(0));
    return SUCCEEDED(hr) ? controls->Apply() : hr;
}

HRESULT CDSLibDvdAudioTaskGraph::ChooseDvdAudioPin(const DvdAudioSegment& segment, IPin** pin)
{
    // A given pin index goes first. If that pin does not exist, the search by stream id is not run
    // and the first audio pin is taken.
    if (segment.audioPinIndex >= 0 &&
        SUCCEEDED(GetPinOfType(m_source, PINDIR_OUTPUT, segment.audioPinIndex, MEDIATYPE_Audio, nullptr, pin)))
        return S_OK;
    for (int i = 0; segment.audioPinIndex < 0; ++i) {
        ComPtr<IPin> candidate;
        // Running out of audio output pins is what ends the search.
        if (FAILED(GetPinOfType(m_source, PINDIR_OUTPUT, i, MEDIATYPE_Audio, nullptr, candidate.Put())))
            break;
        ComPtr<IDvdStreamDescription> description;
        DvdAudioStreamInfo stream{};
        // The pin's reference passes to the caller through Detach, so candidate does not release
        // it.
        if (SUCCEEDED(candidate->QueryInterface(IID_IDvdStreamDescription, description.PutVoid())) &&
            SUCCEEDED(description->DescribeAudio(&stream)) && stream.streamId == segment.audioStreamId) {
            *pin = candidate.Detach();
            return S_OK;
        }
    }
    // A stream id that no pin reports does not fail the segment: the first audio pin is converted
    // instead.
    return GetPinOfType(m_source, PINDIR_OUTPUT, 0, MEDIATYPE_Audio, nullptr, pin);
}

HRESULT CDSLibDvdAudioTaskGraph::AddDvdDecoder(IPin* pin)
{
    CMediaType mt;
    HRESULT hr = GetFirstMediaType(pin, &mt);
    CLSID clsid;
    const WCHAR* name = nullptr;
    // The pin's first type alone picks the decoder. Results other than S_OK, S_FALSE among them,
    // count as having no type.
    if (hr != S_OK || mt.majortype != MEDIATYPE_Audio || !DvdDecoderFor(mt, &clsid, &name))
        return E_FAIL;
    hr = m_graph.AddFilterByClsid(&m_afterSource, clsid, name);
    ComPtr<IPin> in;
    if (SUCCEEDED(hr))
        hr = GetInputPin(m_afterSource, 0, in.Put());
    if (SUCCEEDED(hr))
        hr = m_graph.GetGraphBuilder()->Connect(pin, in.Get());
    ComPtr<IAc3DecoderSettings> settings;
    // A decoder without this interface needs no more than the connection, so hr is returned as it
    // stands, success included.
    if (FAILED(hr) || FAILED(m_afterSource->QueryInterface(IID_IAc3DecoderSettings, settings.PutVoid())))
        return hr;
    double first = 0, second = 0;
    hr = settings->GetLevels(&first, &second);
    if (SUCCEEDED(hr))
        hr = settings->SetOptionB(1);
    if (SUCCEEDED(hr))
        hr = settings->SetOptionA(1);
    return SUCCEEDED(hr) ? settings->SetGain(6.0) : hr;
}

// ---- connecting a segment to the output

IPin* CDSLibDvdAudioTaskGraph::TargetInput()
{
    // The filter nearest the source is the target: a transformer left from an earlier segment
    // comes before the encoder, and the encoder before the writer. The caller owns the pin's
    // reference; null means that no pin was found.
    IBaseFilter* target = m_transformer ? m_transformer : m_encoder ? m_encoder : m_writer;
    IPin* pin = nullptr;
    GetInputPin(target, 0, &pin);
    return pin;
}

HRESULT CDSLibDvdAudioTaskGraph::ConnectSegment()
{
    // A missing source or decoder means that the segment was not opened completely.
    if (!m_source)
        return E_POINTER;
    if (!m_afterSource)
        return E_INVALIDARG;
    ComPtr<IPin> out, in;
    HRESULT hr = GetOutputPin(m_afterSource, 0, out.Put());
    *in.Put() = TargetInput();
    if (FAILED(hr) || !in)
        return FAILED(hr) ? hr : E_FAIL;
    // Only the first segment connected gets here. Its output type is kept with the task's PCM
    // format written over the start of the format block, so that all segments reach the output in
    // one format; the size check makes sure the block has room.
    if (m_connectionType.majortype == GUID_NULL) {
        if (GetFirstMediaType(out.Get(), &m_connectionType) != S_OK || m_connectionType.cbFormat < sizeof(WAVEFORMATEX))
            return E_FAIL;
        std::memcpy(m_connectionType.pbFormat, &m_wantedFormat, sizeof(WAVEFORMATEX));
    }
    IGraphBuilder* graph = m_graph.GetGraphBuilder();
    // Succeeds when the decoder can deliver the wanted format itself, or a transformer already in
    // place accepts it. Otherwise, as when a 44100 Hz track meets a task of 48000 Hz that it
    // cannot deliver, a new transformer does the conversion.
    if (FAILED(graph->ConnectDirect(out.Get(), in.Get(), &m_connectionType))) {
        hr = InsertTransformer(out.Get());
        if (FAILED(hr))
            return hr;
    }
    if (m_encoder) {
        ComPtr<IPin> encoded, written, peer;
        GetOutputPin(m_encoder, 0, encoded.Put());
        // The encoder and writer are joined once, after the encoder's input. For later segments
        // the pin is already connected and this is skipped.
        if (encoded && encoded->ConnectedTo(peer.Put()) != S_OK) {
            hr = GetInputPin(m_writer, 0, written.Put());
            hr = SUCCEEDED(hr) ? graph->Connect(encoded.Get(), written.Get()) : hr;
            if (FAILED(hr))
                return hr;
        }
    }
    LONGLONG zero = 0;
    IMediaSeeking* seeking = m_graph.GetSeeking();
    // Each segment is read from its start. A graph that cannot seek gives S_FALSE, which is still
    // a success code, so callers testing with FAILED go on.
    return seeking && SUCCEEDED(seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr,
                                                      AM_SEEKING_NoPositioning))
               ? S_OK
               : S_FALSE;
}

// Puts a new "AudioTransformer" between the output and the encoder (or writer).
HRESULT CDSLibDvdAudioTaskGraph::InsertTransformer(IPin* output)
{
    // The old transformer was connected for an earlier segment's format. Removing it also frees
    // the input of the encoder or writer for the new one.
    if (m_transformer) {
        m_graph.GetFilterGraph()->RemoveFilter(m_transformer);
        SafeRelease(m_transformer);
    }
    HRESULT hr = m_graph.AddFilterByClsid(&m_transformer, m_transformerClsid, u"AudioTransformer");
    ComPtr<IPin> in, out, target;
    if (SUCCEEDED(hr))
        hr = GetInputPin(m_transformer, 0, in.Put());
    if (SUCCEEDED(hr))
        hr = m_graph.GetGraphBuilder()->Connect(output, in.Get());
    if (SUCCEEDED(hr))
        hr = GetOutputPin(m_transformer, 0, out.Put());
    if (SUCCEEDED(hr))
        hr = GetInputPin(m_encoder ? m_encoder : m_writer, 0, target.Put());
    // The input side took whatever type the source offered, while the output side is held to
    // m_connectionType, so the change of format happens inside the transformer.
    return SUCCEEDED(hr) ? m_graph.GetGraphBuilder()->ConnectDirect(out.Get(), target.Get(), &m_connectionType) : hr;
}

void CDSLibDvdAudioTaskGraph::SetSegmentMode(BOOL on)
{
    ComPtr<IVxSegmentMode> mode;
    // The mode is set on the encoder if there is one, else on the writer; a filter without the
    // interface is left as it is.
    IBaseFilter* owner = m_encoder ? m_encoder : m_writer;
    if (owner && SUCCEEDED(owner->QueryInterface(IID_IVxSegmentMode, mode.PutVoid())))
        mode->SetSegmentMode(on);
}

HRESULT CDSLibDvdAudioTaskGraph::FinishFile()
{
    ComPtr<IVxAudioWriter> writer;
    // With no writer there is nothing to finish, and S_FALSE is no failure. After Clear this is
    // the answer too, so the file must be finished first.
    if (!m_writer || FAILED(m_writer->QueryInterface(IID_IVxAudioWriter, writer.PutVoid())))
        return S_FALSE;
    return writer->FinishFile();
}

HRESULT CDSLibDvdAudioTaskGraph::DiscardFile()
{
    ComPtr<IVxAudioWriter> writer;
    // As in FinishFile, this has an effect only while the writer is held, so it must come before
    // Clear.
    if (!m_writer || FAILED(m_writer->QueryInterface(IID_IVxAudioWriter, writer.PutVoid())))
        return S_FALSE;
    return writer->DiscardFile();
}

// ---- the stream's end and its counters

HRESULT CDSLibDvdAudioTaskGraph::WaitForEnd(DWORD milliseconds, HRESULT* streamError)
{
    IMediaEvent* events = m_graph.GetMediaEvent();
    LONG code = 0;
    // When the time runs out the wait returns E_ABORT and code stays 0, so streamError is S_OK and
    // the caller can wait again.
    HRESULT hr = events ? events->WaitForCompletion(LONG(milliseconds), &code) : E_UNEXPECTED;
    *streamError = code == EC_ERRORABORT ? StreamError(events) : S_OK;
    return hr;
}

HRESULT CDSLibDvdAudioTaskGraph::StreamError(IMediaEvent* events)
{
    LONG code = 0;
    LONG_PTR first = 0, second = 0;
    // The wait gives only the event code; the failure itself is the first parameter of the queued
    // event. The timeout of 0 ends the loop once the queue is empty.
    while (SUCCEEDED(events->GetEvent(&code, &first, &second, 0))) {
        // The parameters can be freed before first is read, because for EC_ERRORABORT it is a
        // plain number and not a pointer.
        events->FreeEventParams(code, first, second);
        if (code == EC_ERRORABORT && HRESULT(first) < 0)
            return HRESULT(first);
    }
    // The stream did abort, so a failure is returned even when no event carried a failing code.
    return E_FAIL;
}

LONGLONG CDSLibDvdAudioTaskGraph::BytesWritten()
{
    ComPtr<IVxAudioWriter> writer;
    LONGLONG bytes = 0;
    // The count stays 0 while there is no writer to ask.
    if (m_writer && SUCCEEDED(m_writer->QueryInterface(IID_IVxAudioWriter, writer.PutVoid())))
        writer->GetBytesWritten(&bytes);
    return bytes;
}

void CDSLibDvdAudioTaskGraph::Positions(LONGLONG* current, LONGLONG* duration)
{
    LONGLONG stop = 0;
    *current = *duration = 0;
    // Without seeking both values stay 0, so a caller must check the duration before dividing by
    // it.
    if (IMediaSeeking* seeking = m_graph.GetSeeking()) {
        seeking->GetPositions(current, &stop);
        seeking->GetDuration(duration);
    }
}
