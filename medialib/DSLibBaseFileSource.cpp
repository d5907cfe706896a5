/*
 * Opens a media file for a graph and describes its streams. Open drops what belonged to the
 * previous file and classifies the new path; AddReader, AddAfter and ConnectAfter then build a
 * chain of filters, each handing on the output pin the next one needs. AddFilter records its
 * filters in m_filterSet, so that Open and the destructor can take them out of the graph again.
 * The stream queries look up a pin in m_outputPins or m_sourcePins, fill a fixed-size record from
 * its media type and add the duration the graph reports.
 */
#include "medialib/DSLibBaseFileSource.h"

#include "medialib/DSLibGraph.h"
#include "medialib/DSLibGraphTools.h"
#include "medialib/DSLibMediaTypes.h"
#include "medialib/DSLibSourceType.h"
#include "platform/dshow/GuidNames.h"
#include "platform/dshow/PinList.h"
#include "platform/filters/DiscSourceInterfaces.h"

#include <cstdio>
#include <cstring>

namespace {

// Without the terminating null: a content field needs room for 30 characters.
constexpr std::size_t kRecordTextChars = 29;
// In units of 100 ns. Frame times up to this, zero and negative ones included, give a frame rate
// of 0, which also keeps FillBitmap from dividing by zero.
constexpr REFERENCE_TIME kMinFrameTime = 100;

// The result points into the format block of mt and is valid only as long as that block. Null for
// anything but a complete wave format; the length is checked before the cast so that a short block
// is not read past its end.
const WAVEFORMATEX* WaveOf(const AM_MEDIA_TYPE& mt)
{
    bool wave = mt.majortype == MEDIATYPE_Audio && mt.formattype == FORMAT_WaveFormatEx && mt.pbFormat &&
                mt.cbFormat >= sizeof(WAVEFORMATEX);
    return wave ? reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat) : nullptr;
}

// The connection type of a connected pin, else the first offered one.
HRESULT VideoTypeOf(IPin* pin, CMediaType* type)
{
    AM_MEDIA_TYPE connected{};
    if (pin->ConnectionMediaType(&connected) == S_OK) {
        *type = CMediaType(connected);
        // ConnectionMediaType allocates the format block for the caller, so it is freed once the
        // type has been copied.
        FreeMediaType(connected);
        return S_OK;
    }
    std::vector<CMediaType> offered;
    HRESULT hr = GetOfferedTypes(pin, &offered);
    if (FAILED(hr) || offered.empty())
        return FAILED(hr) ? hr : E_FAIL;
    *type = offered.front();
    return S_OK;
}

// The height keeps its sign, which is negative for top-down bitmaps. With 10000000 units a second,
// a frame time of 400000 gives 25 frames a second.
void FillBitmap(const BITMAPINFOHEADER& bitmap, REFERENCE_TIME frameTime, VideoStreamInfo* info)
{
    info->width = bitmap.biWidth;
    info->height = bitmap.biHeight;
    info->planes = bitmap.biPlanes;
    info->bitCount = bitmap.biBitCount;
    info->compression = bitmap.biCompression;
    info->frameRate = frameTime > kMinFrameTime ? double(kUnitsPerSecond) / double(frameTime) : 0.0;
}

// The pair may be a ratio such as 16 and 9 or a plain size such as 720 and 576, so only the
// quotient of the two can be compared between streams.
void SetAspect(LONG x, LONG y, VideoStreamInfo* info)
{
    info->aspectX = x;
    info->aspectY = y;
}

// VIDEOINFOHEADER and MPEG-1 video: the target, else the source rectangle, else the bitmap size.
void FillFromVideoInfo(const VIDEOINFOHEADER& v, VideoStreamInfo* info)
{
    FillBitmap(v.bmiHeader, v.AvgTimePerFrame, info);
    // Right and bottom are taken as width and height, which holds for rectangles that start at 0,
    // 0.
    if (v.rcTarget.right && v.rcTarget.bottom)
        SetAspect(v.rcTarget.right, v.rcTarget.bottom, info);
    else if (v.rcSource.right && v.rcSource.bottom)
        SetAspect(v.rcSource.right, v.rcSource.bottom, info);
    else
        SetAspect(v.bmiHeader.biWidth, v.bmiHeader.biHeight, info);
}

// VIDEOINFOHEADER2 and MPEG-2 video: the picture aspect, else the bitmap size.
void FillFromVideoInfo2(const VIDEOINFOHEADER2& v, VideoStreamInfo* info)
{
    FillBitmap(v.bmiHeader, v.AvgTimePerFrame, info);
    if (v.dwPictAspectRatioX && v.dwPictAspectRatioY)
        SetAspect(LONG(v.dwPictAspectRatioX), LONG(v.dwPictAspectRatioY), info);
    else
        SetAspect(v.bmiHeader.biWidth, v.bmiHeader.biHeight, info);
}

constexpr ULONG kMpeg1VideoMinimum = 104;
constexpr ULONG kMpeg2VideoMinimum = 136;

// The MPEG-1 and MPEG-2 format blocks begin with a VIDEOINFOHEADER and a VIDEOINFOHEADER2, so each
// shares the fill function of its plain counterpart. The length is checked before the cast. A
// missing, short or unknown block leaves the record as it was, and FillVideoStreamInfo still
// returns S_OK.
void FillFromType(const AM_MEDIA_TYPE& mt, VideoStreamInfo* info)
{
    const GUID& f = mt.formattype;
    if (!mt.pbFormat)
        return;
    if ((f == FORMAT_VideoInfo && mt.cbFormat >= sizeof(VIDEOINFOHEADER)) ||
        (f == FORMAT_MPEGVideo && mt.cbFormat >= kMpeg1VideoMinimum))
        FillFromVideoInfo(*reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat), info);
    else if ((f == FORMAT_VideoInfo2 && mt.cbFormat >= sizeof(VIDEOINFOHEADER2)) ||
             (f == FORMAT_MPEG2Video && mt.cbFormat >= kMpeg2VideoMinimum))
        FillFromVideoInfo2(*reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat), info);
}

// For plain data records only, since their bytes are cleared directly. The size is written after
// the clearing, which would otherwise wipe it.
template <class Record>
void ResetRecord(Record* record)
{
    std::memset(record, 0, sizeof(Record));
    record->size = sizeof(Record);
}

} // namespace

// chars leaves out the terminating null, so the target must hold chars + 1 characters; callers
// with an array field pass its size less one.
void CopyRecordText(char* target, std::size_t chars, const std::string& text)
{
    discsource::CopyText(text, target, chars + 1);
}

void FillAudioFromWave(const WAVEFORMATEX& wave, AudioStreamInfo* info)
{
    info->formatTag = wave.wFormatTag;
    info->channels = wave.nChannels;
    info->samplesPerSec = wave.nSamplesPerSec;
    info->avgBytesPerSec = wave.nAvgBytesPerSec;
    info->bitsPerSample = wave.wBitsPerSample;
}

// Takes the first offered type with a complete wave format and ignores the rest. Unlike the video
// counterpart it does not ask for the connection type. E_FAIL when the pin offers no such type;
// the record is then untouched.
HRESULT FillAudioStreamInfo(IPin* pin, AudioStreamInfo* info)
{
    if (!pin || !info)
        return E_POINTER;
    std::vector<CMediaType> offered;
    HRESULT hr = GetOfferedTypes(pin, &offered);
    if (FAILED(hr))
        return hr;
    for (const CMediaType& mt : offered)
        if (const WAVEFORMATEX* wave = WaveOf(mt)) {
            FillAudioFromWave(*wave, info);
            return S_OK;
        }
    return E_FAIL;
}

HRESULT FillVideoStreamInfo(IPin* pin, VideoStreamInfo* info)
{
    if (!pin || !info)
        return E_POINTER;
    CMediaType mt;
    HRESULT hr = VideoTypeOf(pin, &mt);
    if (FAILED(hr))
        return hr;
    FillFromType(mt, info);
    return S_OK;
}

CDSLibBaseFileSource::CDSLibBaseFileSource(IUnknown* outer, const char* name, CDSLibGraph* graph)
    : CDSLibBaseObject(outer, name), m_graph(graph)
{
    ResetRecord(&m_mediaInfo);
}

// The filters are taken out of the graph while the set still lists them, and only then is the set
// cleared. A graph given to the constructor must therefore still exist here.
CDSLibBaseFileSource::~CDSLibBaseFileSource()
{
    if (m_graph && m_graph->GetFilterGraph())
        m_filterSet.RemoveAllFrom(m_graph->GetFilterGraph());
    m_filterSet.Clear();
}

HRESULT CDSLibBaseFileSource::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    // Each interface is a base class of its own with its own address in the object, so the pointer
    // must be cast to the base asked for before it becomes a void pointer.
    void* found = nullptr;
    if (iid == IID_IDSLibSourceMediaInfo)
        found = static_cast<IDSLibSourceMediaInfo*>(this);
    else if (iid == IID_IAMMediaContent)
        found = static_cast<IAMMediaContent*>(this);
    else if (iid == IID_IDSLibAMMediaContent)
        found = static_cast<IDSLibAMMediaContent*>(this);
    else if (iid == IID_ISourceStreamSelector)
        found = static_cast<ISourceStreamSelector*>(this);
    if (!found)
        return CDSLibBaseObject::NonDelegatingQueryInterface(iid, out);
    // The reference is counted on the owner, which is the outer object under aggregation.
    GetOwner()->AddRef();
    *out = found;
    return S_OK;
}

// The manager is a member handed out without adding a reference, so the pointer must not be used
// after this object is gone.
HRESULT CDSLibBaseFileSource::GetConnectionManager(IDSLibCnManager** manager)
{
    if (!manager)
        return E_POINTER;
    *manager = &m_outputPins;
    return S_OK;
}

HRESULT CDSLibBaseFileSource::Open(const WCHAR* path, int)
{
    if (!path)
        return E_POINTER;
    CAutoLock lock(m_lock);
    // All state of the previous file goes before the new path is looked at, so a failed Open
    // leaves none of it behind. Open itself only classifies and does not set m_loaded.
    m_loaded = false;
    m_path.assign(path, WideLength(path));
    m_content.Reset();
    m_streamSelect.Reset();
    if (m_graph && m_graph->GetFilterGraph())
        m_filterSet.RemoveAllFrom(m_graph->GetFilterGraph());
    m_filterSet.Clear();
    ResetRecord(&m_mediaInfo);
    GUID type = GUID_NULL;
    HRESULT hr = ClassifySource(path, &type, nullptr, 0);
    m_mediaInfo.sourceType = type;
    if (FAILED(hr))
        return hr;
    CopyRecordText(m_mediaInfo.sourceTypeText, sizeof(m_mediaInfo.sourceTypeText) - 1, dshow::GuidName(type));
    // S_FALSE says that the classification worked but found no known type. It passes a SUCCEEDED
    // test, so a caller that needs a type must compare with S_OK.
    return type == GUID_NULL ? S_FALSE : hr;
}

// Copies author, title and description from the content interface into the media record; the other
// texts are only emptied. A text the interface cannot give stays empty and does not fail the call.
// E_NOTIMPL without a content interface, and the record is then unchanged.
HRESULT CDSLibBaseFileSource::ReadContentInfo()
{
    CAutoLock lock(m_lock);
    if (!m_content)
        return E_NOTIMPL;
    MediaInfo& m = m_mediaInfo;
    for (char* text : {m.title, m.author, m.album, m.year, m.description, m.reservedText})
        text[0] = '\0';
    m.reservedNumber1 = -1;
    m.reservedNumber2 = -1;
    struct Field {
        ContentGetter getter;
        char* target;
    };
    for (Field field : {Field{&IAMMediaContent::get_AuthorName, m.author}, Field{&IAMMediaContent::get_Title, m.title},
                        Field{&IAMMediaContent::get_Description, m.description}}) {
        BSTR text = nullptr;
        if (SUCCEEDED((m_content.Get()->*field.getter)(&text)) && text)
            CopyRecordText(field.target, kRecordTextChars, ToNarrowText(text));
        // Freed on every pass, as the getter's string belongs to the caller; a null one is
        // ignored.
        SysFreeString(text);
    }
    return S_OK;
}

bool CDSLibBaseFileSource::IsLoaded()
{
    CAutoLock lock(m_lock);
    return m_loaded;
}

// The caller's record is overwritten whole, its size field included, so it needs no preparation.
HRESULT CDSLibBaseFileSource::GetMediaInfo(MediaInfo* info)
{
    if (!info)
        return E_POINTER;
    CAutoLock lock(m_lock);
    *info = m_mediaInfo;
    return S_OK;
}

HRESULT CDSLibBaseFileSource::GetAudioStreamCount(int* count)
{
    if (!count)
        return E_POINTER;
    *count = m_outputPins.GetPinCount(kStreamAudio);
    return S_OK;
}

HRESULT CDSLibBaseFileSource::GetVideoStreamCount(int* count)
{
    if (!count)
        return E_POINTER;
    *count = m_outputPins.GetPinCount(kStreamVideo);
    return S_OK;
}

double CDSLibBaseFileSource::GraphDuration(LONGLONG* units)
{
    LONGLONG duration = 0;
    IMediaSeeking* seeking = m_graph ? m_graph->GetSeeking() : nullptr;
    if (!seeking || FAILED(seeking->GetDuration(&duration)))
        duration = 0;
    if (units)
        *units = duration;
    return double(duration) * 1e-7;
}

namespace {

// The index-th pin of the kind in the list, when the index is in range.
IPin* PinAt(CDSLibCnManager& list, int kind, int index)
{
    if (index < 0 || index >= list.GetPinCount(kind))
        return nullptr;
    return list.GetPin(kind, index);
}

} // namespace

HRESULT CDSLibBaseFileSource::GetAudioStreamInfo(int index, AudioStreamInfo* info)
{
    if (!info)
        return E_POINTER;
    CAutoLock lock(m_lock);
    IPin* pin = PinAt(m_outputPins, kStreamAudio, index);
    if (!pin)
        return E_INVALIDARG;
    // Reset only after the pin is found, so a wrong index leaves the caller's record as it was.
    ResetRecord(info);
    HRESULT hr = FillAudioStreamInfo(pin, info);
    if (FAILED(hr))
        return hr;
    info->duration = GraphDuration(nullptr);
    return S_OK;
}

HRESULT CDSLibBaseFileSource::GetVideoStreamInfo(int index, VideoStreamInfo* info)
{
    if (!info)
        return E_POINTER;
    CAutoLock lock(m_lock);
    IPin* pin = PinAt(m_outputPins, kStreamVideo, index);
    if (!pin)
        return E_INVALIDARG;
    ResetRecord(info);
    HRESULT hr = FillVideoStreamInfo(pin, info);
    if (FAILED(hr))
        return hr;
    info->duration = GraphDuration(&info->duration100ns);
    return S_OK;
}

// Finds a pin of the source and describes it in one line, beginning for example with "Audio
// stream[1] Subtype[". A pin without a preferred type is described with the names for GUID_NULL.
// Text beyond 511 characters is cut here, and SourceStreamInfo cuts it again to the size of the
// record's field.
HRESULT CDSLibBaseFileSource::SourcePinOfKind(int kind, int index, IPin** pin, std::string* description)
{
    *pin = PinAt(m_sourcePins, kind, index);
    if (!*pin)
        return E_INVALIDARG;
    const AM_MEDIA_TYPE* mt = m_sourcePins.GetPinPreferredType(kind, index);
    char text[512];
    std::snprintf(text, sizeof(text), "%s stream[%d] Subtype[%s] Format type[%s] ",
                  kind == kStreamAudio ? "Audio" : "Video", index, dshow::GuidName(mt ? mt->subtype : GUID_NULL),
                  dshow::GuidName(mt ? mt->formattype : GUID_NULL));
    *description = text;
    return S_OK;
}

// Common path of the two source stream queries; fill runs with m_lock held. The description is
// written between the reset, which would erase it, and fill, so a record whose fill failed still
// tells which stream it was. fill must therefore add to the record and not reset it.
template <class Info, class Fill>
HRESULT CDSLibBaseFileSource::SourceStreamInfo(int kind, int index, Info* info, Fill fill)
{
    if (!info)
        return E_POINTER;
    CAutoLock lock(m_lock);
    IPin* pin = nullptr;
    std::string description;
    HRESULT hr = SourcePinOfKind(kind, index, &pin, &description);
    if (FAILED(hr))
        return hr;
    ResetRecord(info);
    CopyRecordText(info->description, sizeof(info->description) - 1, description);
    return fill(pin, info);
}

HRESULT CDSLibBaseFileSource::GetSourceAudioStreamInfo(int index, AudioStreamInfo* info)
{
    return SourceStreamInfo(kStreamAudio, index, info, [this](IPin* pin, AudioStreamInfo* record) {
        HRESULT hr = FillAudioStreamInfo(pin, record);
        if (FAILED(hr))
            return hr;
        // Only the graph is asked for a duration, so every stream of the file gets the same one.
        record->duration = GraphDuration(nullptr);
        return S_OK;
    });
}

HRESULT CDSLibBaseFileSource::GetSourceVideoStreamInfo(int index, VideoStreamInfo* info)
{
    return SourceStreamInfo(kStreamVideo, index, info, [this](IPin* pin, VideoStreamInfo* record) {
        HRESULT hr = FillVideoStreamInfo(pin, record);
        if (FAILED(hr))
            return hr;
        record->duration = GraphDuration(&record->duration100ns);
        return S_OK;
    });
}

HRESULT CDSLibBaseFileSource::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_NOTIMPL;
    *count = 0;
    return S_OK;
}

// The selector is turned into a member function of the content interface, which is called
// directly. The string it returns belongs to the caller, who frees it with SysFreeString.
HRESULT CDSLibBaseFileSource::GetContent(ContentText which, BSTR* text)
{
    CAutoLock lock(m_lock);
    if (!m_content)
        return E_NOTIMPL;
    return (m_content.Get()->*ContentGetterOf(which))(text);
}

// Needs a graph: m_graph is used without a check here and in ConnectAfter, while AddReader, the
// start of a chain, makes that check. Only a filter that was really added is recorded.
HRESULT CDSLibBaseFileSource::AddFilter(REFCLSID clsid, const WCHAR* name, IBaseFilter** filter)
{
    HRESULT hr = m_graph->AddFilterByClsid(filter, clsid, name);
    if (SUCCEEDED(hr))
        m_filterSet.Add(*filter);
    return hr;
}

// Each step runs only if the one before succeeded. A reader that was added but could not load the
// file stays in the graph and in m_filterSet until the next Open or the destructor removes it.
HRESULT CDSLibBaseFileSource::AddReader(REFCLSID clsid, const WCHAR* name, IBaseFilter** reader, IPin** output)
{
    if (!m_graph || !m_graph->GetGraphBuilder())
        return E_POINTER;
    if (m_path.empty())
        return E_FAIL;
    HRESULT hr = AddFilter(clsid, name, reader);
    ComPtr<IFileSourceFilter> load;
    if (SUCCEEDED(hr))
        hr = (*reader)->QueryInterface(IID_IFileSourceFilter, load.PutVoid());
    // The file is loaded before the output pin is asked for, because a source filter may create
    // its pins only when it knows the file. The null media type leaves it to the filter to find
    // the type.
    if (SUCCEEDED(hr))
        hr = load->Load(m_path.c_str(), nullptr);
    if (SUCCEEDED(hr))
        hr = GetOutputPin(*reader, 0, output);
    return hr;
}

HRESULT CDSLibBaseFileSource::ConnectAfter(IPin* upstream, IBaseFilter* filter, IPin** output)
{
    ComPtr<IPin> input;
    HRESULT hr = GetInputPin(filter, 0, input.Put());
    // Connect, unlike ConnectDirect, may put further filters between the two pins when they do not
    // fit directly.
    if (SUCCEEDED(hr))
        hr = m_graph->GetGraphBuilder()->Connect(upstream, input.Get());
    // Asked for after the connection, since a filter may offer its output only once its input is
    // connected.
    if (SUCCEEDED(hr))
        hr = GetOutputPin(filter, 0, output);
    return hr;
}

// Extends the chain by one filter: upstream is the output of AddReader or of the previous
// AddAfter, and output becomes the next upstream. The local reference ends on return; the graph
// holds its own.
HRESULT CDSLibBaseFileSource::AddAfter(IPin* upstream, REFCLSID clsid, const WCHAR* name, IPin** output)
{
    ComPtr<IBaseFilter> filter;
    HRESULT hr = AddFilter(clsid, name, filter.Put());
    return SUCCEEDED(hr) ? ConnectAfter(upstream, filter.Get(), output) : hr;
}
