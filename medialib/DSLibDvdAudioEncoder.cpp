#include "medialib/DSLibDvdAudioEncoder.h"

#include "medialib/DSLibGraphTools.h"
#include "medialib/DSLibMediaTypes.h"
#include "medialib/DSLibOutsideFilters.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Module.h"
#include "platform/dshow/DShowErrors.h"
#include "platform/dshow/DShowGuids.h"
#include "platform/filters/DiscSourceInterfaces.h"
#include "platform/win/ErrorText.h"
#include "platform/win/Utf8Text.h"
#include "platform/win/WideText.h"

#include <cstring>
#include <sched.h>

namespace {

constexpr char kOpenFailed[] = "Can't open segments source part segment...";
constexpr char kConnectFailed[] = "Can't connect segment...";
constexpr char kStartFailed[] = "Can't start convertion...";
constexpr char kStopFailed[] = "Can't stop convertion...";
constexpr char kSetUpFailed[] = "Can't set up output...";
constexpr char kFinishFailed[] = "Can't finish output file...";
// Room for the longest name and for a value of the most characters in UTF-8.
constexpr std::size_t kTagNameChars = 20, kTagValueBytes = 4 * CDSLibDvdAudioEncoder::kTagValueCharacters + 1;

std::mutex g_lameNameMutex;
std::string g_lameLibrary = "libmp3lame.so.0";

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

template <class F>
HRESULT StoreCallback(CCriticalSection& lock, F& slot, void*& slotContext, F callback, void* context)
{
    CAutoLock hold(lock);
    slot = callback;
    slotContext = context;
    return S_OK;
}

// The decoder class and name for a DVD audio pin's type; false for none.
bool DvdDecoderFor(const AM_MEDIA_TYPE& mt, CLSID* clsid, const WCHAR** name)
{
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

void CDSLibDvdAudioEncoder::SetLameLibraryName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_lameNameMutex);
    g_lameLibrary = name;
}

CDSLibDvdAudioEncoder::CDSLibDvdAudioEncoder() : m_transformerClsid(CLSID_ACMWrapper)
{
    dshow::RegisterErrorTexts();
}

CDSLibDvdAudioEncoder::~CDSLibDvdAudioEncoder()
{
    {
        CAutoLock lock(m_runLock);
        if (IsRunning()) {
            m_abort = true;
            Join();
        }
    }
    ClearTaskFilters();
    SafeRelease(m_cdSource);
}

// ---- caller's operations

HRESULT CDSLibDvdAudioEncoder::AddTask(DvdAudioTask task)
{
    CAutoLock lock(m_runLock);
    if (m_state == kStateRunning)
        return E_ACCESSDENIED;
    m_tasks.push_back(std::move(task));
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::ClearTasks()
{
    CAutoLock lock(m_runLock);
    if (m_state == kStateRunning)
        return E_ACCESSDENIED;
    m_tasks.clear();
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::GetTaskCount(int* count)
{
    if (!count)
        return E_POINTER;
    CAutoLock lock(m_runLock);
    *count = int(m_tasks.size());
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::GetTask(int index, DvdAudioTask* task)
{
    if (!task)
        return E_POINTER;
    CAutoLock lock(m_runLock);
    if (index < 0 || std::size_t(index) >= m_tasks.size())
        return E_INVALIDARG;
    std::lock_guard<std::mutex> bytes(m_taskFieldsLock);
    *task = m_tasks[std::size_t(index)];
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::Start()
{
    CAutoLock lock(m_runLock);
    if (m_state == kStateRunning || IsRunning())
        return E_ACCESSDENIED;
    if (m_tasks.empty())
        return E_INVALIDARG;
    m_runTotal = 0;
    for (const DvdAudioTask& task : m_tasks) {
        if (task.totalDuration < 0) {
            m_runTotal = 0;
            break;
        }
        m_runTotal += task.totalDuration;
    }
    m_progress = DvdAudioProgress();
    m_progress.taskCount = int32_t(m_tasks.size());
    m_abort = false;
    int previous = m_state.exchange(kStateRunning); // running from here: the tasks stay as they are
    if (CDSLibBaseThread::Start() == 1)
        return S_OK;
    m_state = previous;
    return E_FAIL;
}

HRESULT CDSLibDvdAudioEncoder::Stop()
{
    CAutoLock lock(m_runLock);
    if (m_state == kStateNeverRun || m_state == kStateFinished || !IsRunning())
        return S_FALSE;
    m_abort = true;
    Join();
    m_state = kStateFinished;
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::Reserved()
{
    CAutoLock lock(m_runLock);
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::GetState(int* state)
{
    CAutoLock lock(m_runLock);
    if (state)
        *state = m_state;
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::SetStartCallback(DvdAudioStartCallback callback, void* context)
{
    return StoreCallback(m_callbackLock, m_startCallback, m_startContext, callback, context);
}

HRESULT CDSLibDvdAudioEncoder::SetEndCallback(DvdAudioEndCallback callback, void* context)
{
    return StoreCallback(m_callbackLock, m_endCallback, m_endContext, callback, context);
}

HRESULT CDSLibDvdAudioEncoder::SetProgressCallback(DvdAudioProgressCallback callback, void* context)
{
    return StoreCallback(m_callbackLock, m_progressCallback, m_progressContext, callback, context);
}

HRESULT CDSLibDvdAudioEncoder::SetErrorCallback(DvdAudioErrorCallback callback, void* context)
{
    return StoreCallback(m_callbackLock, m_errorCallback, m_errorContext, callback, context);
}

HRESULT CDSLibDvdAudioEncoder::SetPollInterval(int tenths)
{
    m_pollMilliseconds = DWORD(tenths < 1 ? 1 : tenths) * 100;
    return S_OK;
}

// ---- the worker

int CDSLibDvdAudioEncoder::OnThreadInit()
{
    m_state = kStateRunning;
    int result = m_startCallback ? m_startCallback(0, m_startContext) : 1;
    if (result < 0) // the run is cancelled before it began: the engine stays usable
        m_state = kStateFinished;
    return result;
}

int CDSLibDvdAudioEncoder::OnThreadExit(int runResult)
{
    m_state = kStateFinished;
    HRESULT cleared = ClearTaskFilters();
    SafeRelease(m_cdSource); // the disc may change before the next run
    return m_endCallback ? m_endCallback(runResult, m_endContext) : (FAILED(cleared) ? cleared : 0);
}

int CDSLibDvdAudioEncoder::Run()
{
    HRESULT hr = StopGraph();
    if (FAILED(hr))
        return hr;
    ComPtr<IMediaFilter> filter;
    if (SUCCEEDED(m_graph.GetFilterGraph()->QueryInterface(IID_IMediaFilter, filter.PutVoid())))
        filter->SetSyncSource(nullptr);
    hr = StopGraph();
    if (FAILED(hr))
        return hr;
    if (m_tasks.empty())
        return E_FAIL;
    for (std::size_t i = 0; i < m_tasks.size(); ++i) {
        if (m_abort)
            return 1;
        hr = RunTask(i);
        if (FAILED(hr))
            return hr;
    }
    return m_abort ? 1 : 0;
}

HRESULT CDSLibDvdAudioEncoder::StopGraph()
{
    IMediaControl* control = m_graph.GetMediaControl();
    return control ? control->Stop() : E_UNEXPECTED;
}

void CDSLibDvdAudioEncoder::ReleaseSegmentFilters()
{
    IFilterGraph2* graph = m_graph.GetFilterGraph();
    for (IBaseFilter** filter : {&m_source, &m_afterSource}) {
        if (*filter && graph)
            graph->RemoveFilter(*filter);
        SafeRelease(*filter);
    }
}

HRESULT CDSLibDvdAudioEncoder::ClearTaskFilters()
{
    for (IBaseFilter** filter : {&m_writer, &m_encoder, &m_transformer, &m_source, &m_afterSource})
        SafeRelease(*filter);
    m_connectionType = CMediaType();
    return m_graph.GetGraphBuilder() ? m_graph.ClearGraph() : S_OK;
}

// A failure of a segment ends the task's segments; a failure of the graph between tasks ends the run.
HRESULT CDSLibDvdAudioEncoder::RunTask(std::size_t index)
{
    HRESULT hr = ClearTaskFilters();
    if (FAILED(hr))
        return hr;
    DvdAudioTask& task = m_tasks[index];
    hr = SetUpOutput(task);
    if (FAILED(hr)) {
        if (ReportError(hr, kSetUpFailed, {index, 0}, nullptr) < 0)
            m_abort = true;
        return S_OK;
    }
    m_bitRate = task.bitRate;
    m_channels = task.channels;
    m_sampleRate = task.sampleRate;
    HRESULT runResult = S_OK;
    SegmentOutcome outcome = SegmentOutcome::Next;
    std::size_t j = 0;
    for (; j < task.segments.size() && !m_abort && outcome == SegmentOutcome::Next; ++j) {
        outcome = RunSegment({index, j}, &runResult);
        if (outcome == SegmentOutcome::EndRun)
            return runResult;
    }
    FinishTaskFile({index, j == 0 ? 0 : j - 1}, outcome == SegmentOutcome::SkipTask);
    return S_OK;
}

// A file whose segment failed was reported already; one that fails only as
// it is finished (synced and closed) is reported as any failed write is.
void CDSLibDvdAudioEncoder::FinishTaskFile(SegmentPlace last, bool reported)
{
    const HRESULT hr = FinishFile();
    if (FAILED(hr) && !reported) {
        const std::vector<DvdAudioSegment>& segments = m_tasks[last.task].segments;
        const DvdAudioSegment* segment = last.segment < segments.size() ? &segments[last.segment] : nullptr;
        if (ReportError(hr, kFinishFailed, last, segment) < 0)
            m_abort = true;
    }
}

CDSLibDvdAudioEncoder::SegmentOutcome CDSLibDvdAudioEncoder::RunSegment(SegmentPlace place, HRESULT* runResult)
{
    const DvdAudioTask& task = m_tasks[place.task];
    const DvdAudioSegment& segment = task.segments[place.segment];
    bool several = task.segments.size() >= 2;
    const char* message = kOpenFailed;
    HRESULT hr = OpenSegment(segment, runResult);
    if (FAILED(*runResult))
        return SegmentOutcome::EndRun;
    if (SUCCEEDED(hr)) {
        message = kConnectFailed;
        hr = ConnectSegment();
    }
    if (SUCCEEDED(hr)) {
        if (several && place.segment == 0)
            SetSegmentMode(TRUE);
        message = kStartFailed;
        hr = m_graph.GetMediaControl()->Run();
    }
    if (FAILED(hr)) {
        if (ReportError(hr, message, place, &segment) < 0)
            m_abort = true;
        StopGraph();
        return SegmentOutcome::SkipTask;
    }
    if (several && place.segment + 1 == task.segments.size())
        SetSegmentMode(FALSE);
    hr = PollUntilDone(place);
    if (m_abort)
        SetSegmentMode(FALSE);
    bool aborted = FAILED(hr); // a filter ended the stream with an error
    if (aborted && ReportError(hr, kStartFailed, place, &segment) < 0)
        m_abort = true;
    hr = StopGraph();
    if (FAILED(hr)) {
        if (ReportError(hr, kStopFailed, place, &segment) >= 0) {
            *runResult = hr;
            return SegmentOutcome::EndRun;
        }
        m_abort = true;
    }
    return aborted ? SegmentOutcome::SkipTask : SegmentOutcome::Next;
}

HRESULT CDSLibDvdAudioEncoder::OpenSegment(const DvdAudioSegment& segment, HRESULT* runResult)
{
    if (segment.rejected)
        return E_FAIL;
    if (segment.IsDvd())
        return OpenDvdSegment(segment);
    if (!segment.enabled)
        return E_FAIL;
    if (segment.IsAudioCd())
        return OpenCdSegment(segment);
    *runResult = E_INVALIDARG; // a segment of no known kind ends the run
    return E_INVALIDARG;
}

// ---- the task's output

HRESULT CDSLibDvdAudioEncoder::SetUpOutput(DvdAudioTask& task)
{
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
    ComPtr<IUnknown> settings, tags;
    if (SUCCEEDED(hr))
        hr = AddEncoder(task, settings.Put(), tags.Put());
    ComPtr<IVxMediaTags> tagSink;
    if (SUCCEEDED(hr) && tags)
        tags->QueryInterface(IID_IVxMediaTags, tagSink.PutVoid());
    int count = 0;
    task.tags.GetCount(&count);
    for (int i = 0; SUCCEEDED(hr) && tagSink && i < count; ++i) {
        char name[kTagNameChars], value[kTagValueBytes];
        if (SUCCEEDED(task.tags.GetComment(i, name, sizeof(name), value, sizeof(value))))
            tagSink->SetTag(name, CutUtf8Characters(value, kTagValueCharacters).c_str());
    }
    if (SUCCEEDED(hr) && settings)
        hr = ApplyEncoderSettings(task, settings.Get());
    if (FAILED(hr))
        return hr;
    m_connectionType = CMediaType();
    WORD align = WORD(task.channels * 16 / 8);
    m_wantedFormat = {WAVE_FORMAT_PCM, WORD(task.channels), DWORD(task.sampleRate), DWORD(align) * DWORD(task.sampleRate),
                      align, 16, 0};
    return S_OK;
}

// The encoder of the format, and where its settings and tags are set.
HRESULT CDSLibDvdAudioEncoder::AddEncoder(const DvdAudioTask& task, IUnknown** settings, IUnknown** tags)
{
    const GUID& format = task.outputFormat;
    if (format == kOutputFormatWav)
        return S_OK;
    if (format == kOutputFormatWma) {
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
    m_encoder->QueryInterface(IID_IVxEncoderSettings, reinterpret_cast<void**>(settings));
    (mp3 ? static_cast<IUnknown*>(m_writer) : m_encoder)->QueryInterface(IID_IVxMediaTags, reinterpret_cast<void**>(tags));
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::ApplyEncoderSettings(DvdAudioTask& task, IUnknown* unknown)
{
    ComPtr<IVxEncoderSettings> settings;
    if (FAILED(unknown->QueryInterface(IID_IVxEncoderSettings, settings.PutVoid())))
        return E_NOINTERFACE;
    LONG rate = task.sampleRate, channels = task.channels, bits = 16, bitRate = task.bitRate * 1000, vbr = 3;
    bool variable = task.vbrMode == 1 || task.vbrMode == 3;
    HRESULT hr = settings->SetFormat(&rate, &channels, &bits, 0, 0, &bitRate, 0, variable ? &vbr : nullptr, 0, 0);
    if (hr == 1) {
        std::lock_guard<std::mutex> lock(m_taskFieldsLock);
        task.SetAudioFormat(bitRate / 1000, channels, rate);
        return S_OK;
    }
    if (SUCCEEDED(hr))
        return S_OK;
    {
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

// The CD source of the path, loaded once a run: the tasks of one disc share
// it, so that the disc is opened and its table of contents read only once.
HRESULT CDSLibDvdAudioEncoder::LoadCdSource(const std::string& path)
{
    if (!m_cdSource || m_cdSourcePath != path) {
        SafeRelease(m_cdSource);
        HRESULT hr = m_graph.GetFiltersManager().CreateFilter(CLSID_VxCdAudioSource, &m_cdSource);
        ComPtr<IFileSourceFilter> load;
        if (SUCCEEDED(hr))
            hr = m_cdSource->QueryInterface(IID_IFileSourceFilter, load.PutVoid());
        if (SUCCEEDED(hr))
            hr = load->Load(ToWideText(path).c_str(), nullptr);
        if (FAILED(hr)) {
            SafeRelease(m_cdSource);
            return hr;
        }
        m_cdSourcePath = path;
    }
    m_source = m_cdSource;
    m_source->AddRef();
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::OpenCdSegment(const DvdAudioSegment& segment)
{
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
    if (SUCCEEDED(hr) && std::size_t(tracks) < segment.chapters.size())
        hr = E_INVALIDARG;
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

HRESULT CDSLibDvdAudioEncoder::OpenDvdSegment(const DvdAudioSegment& segment)
{
    ReleaseSegmentFilters();
    HRESULT hr = m_graph.GetFiltersManager().CreateFilter(CLSID_VxDvdSource, &m_source);
    if (SUCCEEDED(hr))
        hr = LoadDvdSource(segment);
    if (SUCCEEDED(hr))
        hr = SelectDvdTitle(segment);
    if (SUCCEEDED(hr))
        hr = m_graph.GetFilterGraph()->AddFilter(m_source, u"VX DVD Source");
    if (FAILED(hr) || (segment.audioStreamId == 0 && segment.audioPinIndex < 0))
        return hr; // without a stream the connection fails later
    ComPtr<IPin> pin;
    hr = ChooseDvdAudioPin(segment, pin.Put());
    return SUCCEEDED(hr) ? AddDvdDecoder(pin.Get()) : hr;
}

// The path as given, else its title set 1 (the whole path, nothing cut).
HRESULT CDSLibDvdAudioEncoder::LoadDvdSource(const DvdAudioSegment& segment)
{
    ComPtr<IFileSourceFilter> load;
    HRESULT hr = m_source->QueryInterface(IID_IFileSourceFilter, load.PutVoid());
    if (FAILED(hr))
        return hr;
    hr = load->Load(ToWideText(segment.sourcePath).c_str(), nullptr);
    if (FAILED(hr))
        hr = load->Load(ToWideText(segment.sourcePath + "/VTS_01_1.IFO").c_str(), nullptr);
    return hr;
}

HRESULT CDSLibDvdAudioEncoder::SelectDvdTitle(const DvdAudioSegment& segment)
{
    ComPtr<IDvdPlusInfo> info;
    ComPtr<IDvdPlusControls2> controls;
    HRESULT hr = m_source->QueryInterface(IID_IDvdPlusInfo, info.PutVoid());
    if (SUCCEEDED(hr))
        hr = m_source->QueryInterface(IID_IDvdPlusControls2, controls.PutVoid());
    LONG titles = 0, chapters = 0;
    if (SUCCEEDED(hr))
        hr = info->GetTitleCount(&titles);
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

HRESULT CDSLibDvdAudioEncoder::ChooseDvdAudioPin(const DvdAudioSegment& segment, IPin** pin)
{
    if (segment.audioPinIndex >= 0 &&
        SUCCEEDED(GetPinOfType(m_source, PINDIR_OUTPUT, segment.audioPinIndex, MEDIATYPE_Audio, nullptr, pin)))
        return S_OK;
    for (int i = 0; segment.audioPinIndex < 0; ++i) {
        ComPtr<IPin> candidate;
        if (FAILED(GetPinOfType(m_source, PINDIR_OUTPUT, i, MEDIATYPE_Audio, nullptr, candidate.Put())))
            break;
        ComPtr<IDvdStreamDescription> description;
        DvdAudioStreamInfo stream{};
        if (SUCCEEDED(candidate->QueryInterface(IID_IDvdStreamDescription, description.PutVoid())) &&
            SUCCEEDED(description->DescribeAudio(&stream)) && stream.streamId == segment.audioStreamId) {
            *pin = candidate.Detach();
            return S_OK;
        }
    }
    return GetPinOfType(m_source, PINDIR_OUTPUT, 0, MEDIATYPE_Audio, nullptr, pin);
}

HRESULT CDSLibDvdAudioEncoder::AddDvdDecoder(IPin* pin)
{
    CMediaType mt;
    HRESULT hr = GetFirstMediaType(pin, &mt);
    CLSID clsid;
    const WCHAR* name = nullptr;
    if (hr != S_OK || mt.majortype != MEDIATYPE_Audio || !DvdDecoderFor(mt, &clsid, &name))
        return E_FAIL;
    hr = m_graph.AddFilterByClsid(&m_afterSource, clsid, name);
    ComPtr<IPin> in;
    if (SUCCEEDED(hr))
        hr = GetInputPin(m_afterSource, 0, in.Put());
    if (SUCCEEDED(hr))
        hr = m_graph.GetGraphBuilder()->Connect(pin, in.Get());
    ComPtr<IAc3DecoderSettings> settings;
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

IPin* CDSLibDvdAudioEncoder::TargetInput()
{
    IBaseFilter* target = m_transformer ? m_transformer : m_encoder ? m_encoder : m_writer;
    IPin* pin = nullptr;
    GetInputPin(target, 0, &pin);
    return pin;
}

HRESULT CDSLibDvdAudioEncoder::ConnectSegment()
{
    if (!m_source)
        return E_POINTER;
    if (!m_afterSource)
        return E_INVALIDARG;
    ComPtr<IPin> out, in;
    HRESULT hr = GetOutputPin(m_afterSource, 0, out.Put());
    *in.Put() = TargetInput();
    if (FAILED(hr) || !in)
        return FAILED(hr) ? hr : E_FAIL;
    if (m_connectionType.majortype == GUID_NULL) {
        if (GetFirstMediaType(out.Get(), &m_connectionType) != S_OK || m_connectionType.cbFormat < sizeof(WAVEFORMATEX))
            return E_FAIL;
        std::memcpy(m_connectionType.pbFormat, &m_wantedFormat, sizeof(WAVEFORMATEX));
    }
    IGraphBuilder* graph = m_graph.GetGraphBuilder();
    if (FAILED(graph->ConnectDirect(out.Get(), in.Get(), &m_connectionType))) {
        hr = InsertTransformer(out.Get());
        if (FAILED(hr))
            return hr;
    }
    if (m_encoder) {
        ComPtr<IPin> encoded, written, peer;
        GetOutputPin(m_encoder, 0, encoded.Put());
        if (encoded && encoded->ConnectedTo(peer.Put()) != S_OK) {
            hr = GetInputPin(m_writer, 0, written.Put());
            hr = SUCCEEDED(hr) ? graph->Connect(encoded.Get(), written.Get()) : hr;
            if (FAILED(hr))
                return hr;
        }
    }
    LONGLONG zero = 0;
    IMediaSeeking* seeking = m_graph.GetSeeking();
    return seeking && SUCCEEDED(seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr,
                                                      AM_SEEKING_NoPositioning))
               ? S_OK
               : S_FALSE;
}

// Puts a new "AudioTransformer" between the output and the encoder (or writer).
HRESULT CDSLibDvdAudioEncoder::InsertTransformer(IPin* output)
{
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
    return SUCCEEDED(hr) ? m_graph.GetGraphBuilder()->ConnectDirect(out.Get(), target.Get(), &m_connectionType) : hr;
}

void CDSLibDvdAudioEncoder::SetSegmentMode(BOOL on)
{
    ComPtr<IVxSegmentMode> mode;
    IBaseFilter* owner = m_encoder ? m_encoder : m_writer;
    if (owner && SUCCEEDED(owner->QueryInterface(IID_IVxSegmentMode, mode.PutVoid())))
        mode->SetSegmentMode(on);
}

HRESULT CDSLibDvdAudioEncoder::FinishFile()
{
    ComPtr<IVxAudioWriter> writer;
    if (!m_writer || FAILED(m_writer->QueryInterface(IID_IVxAudioWriter, writer.PutVoid())))
        return S_FALSE;
    return writer->FinishFile();
}

// ---- progress and errors

HRESULT CDSLibDvdAudioEncoder::PollUntilDone(SegmentPlace place)
{
    IMediaEvent* events = m_graph.GetMediaEvent();
    for (;;) {
        LONG code = 0;
        HRESULT hr = events ? events->WaitForCompletion(LONG(m_pollMilliseconds.load()), &code) : E_UNEXPECTED;
        SendProgress(place);
        sched_yield();
        if (code == EC_ERRORABORT)
            return StreamError(events);
        if (hr != E_ABORT || m_abort)
            return S_OK;
    }
}

// The HRESULT of the filter that aborted the stream (E_FAIL when none is queued).
HRESULT CDSLibDvdAudioEncoder::StreamError(IMediaEvent* events)
{
    LONG code = 0;
    LONG_PTR first = 0, second = 0;
    while (SUCCEEDED(events->GetEvent(&code, &first, &second, 0))) {
        events->FreeEventParams(code, first, second);
        if (code == EC_ERRORABORT && HRESULT(first) < 0)
            return HRESULT(first);
    }
    return E_FAIL;
}

LONGLONG CDSLibDvdAudioEncoder::ReadBytesWritten(std::size_t task)
{
    ComPtr<IVxAudioWriter> writer;
    LONGLONG bytes = 0;
    if (m_writer && SUCCEEDED(m_writer->QueryInterface(IID_IVxAudioWriter, writer.PutVoid())))
        writer->GetBytesWritten(&bytes);
    std::lock_guard<std::mutex> lock(m_taskFieldsLock);
    m_tasks[task].bytesWritten = bytes;
    return bytes;
}

void CDSLibDvdAudioEncoder::SendProgress(SegmentPlace place)
{
    LONGLONG current = 0, stop = 0, duration = 0;
    if (IMediaSeeking* seeking = m_graph.GetSeeking()) {
        seeking->GetPositions(&current, &stop);
        seeking->GetDuration(&duration);
    }
    const DvdAudioTask& task = m_tasks[place.task];
    m_progress.taskIndex = int32_t(place.task);
    m_progress.segmentIndex = int32_t(place.segment);
    m_progress.taskBytes = ReadBytesWritten(place.task);
    LONGLONG done = current, all = 0;
    for (std::size_t i = 0; i <= place.task; ++i) {
        std::lock_guard<std::mutex> lock(m_taskFieldsLock);
        all += m_tasks[i].bytesWritten;
        if (i < place.task && m_tasks[i].totalDuration > 0)
            done += m_tasks[i].totalDuration;
    }
    for (std::size_t j = 0; j < place.segment; ++j)
        done += std::max<LONGLONG>(task.segments[j].Duration(), 0);
    m_progress.allBytes = all;
    discsource::CopyText(task.segments[place.segment].sourcePath, m_progress.sourcePath, sizeof(m_progress.sourcePath));
    discsource::CopyText(task.outputFile, m_progress.outputFile, sizeof(m_progress.outputFile));
    m_progress.segment = duration > 0 ? int32_t(current * 1000 / duration) : 0;
    m_progress.overall = m_runTotal != 0 ? int32_t(done * 1000 / m_runTotal) : 0;
    m_progress.taskBytes = ReadBytesWritten(place.task);
    if (m_progressCallback)
        m_progressCallback(m_progress, m_progressContext);
}

int CDSLibDvdAudioEncoder::ReportError(HRESULT hr, const char* message, SegmentPlace place,
                                       const DvdAudioSegment* segment)
{
    if (hr >= 0 || !m_errorCallback)
        return 0;
    DvdAudioError error;
    error.hr = hr;
    discsource::CopyText(GetSystemErrorText(hr), error.errorText, sizeof(error.errorText));
    discsource::CopyText(message, error.message, sizeof(error.message));
    discsource::CopyText(m_tasks[place.task].outputFile, error.outputFile, sizeof(error.outputFile));
    error.taskIndex = int32_t(place.task);
    error.segmentIndex = int32_t(place.segment);
    if (segment) {
        discsource::CopyText(segment->sourcePath, error.sourcePath, sizeof(error.sourcePath));
        error.rejected = segment->rejected ? 1 : 0;
        error.isDvd = segment->IsDvd() ? 1 : 0;
        error.title = segment->title;
        error.secondNumber = segment->secondNumber;
    }
    return m_errorCallback(error, m_errorContext);
}
