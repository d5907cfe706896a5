/*
 * Classifies a path and then either opens a disc source filter or lists the streams of a media
 * file. AnalyzeW and AnalyzeA take the lock, store the path in wide and narrow form and hand over
 * to Analyze, which picks the route by the classified kind. Media files go through an MPEG
 * splitter graph, the MP4 source filter or the media detector, and the results are copied into the
 * stream lists. The getters read those results under the same lock, so an analysis has to come
 * first; a failed one clears everything.
 */
#include "medialib/DSLibPlayerMediaDetector.h"

#include "medialib/DSLibBaseFileSource.h"
#include "medialib/DSLibFiltersManager.h"
#include "medialib/DSLibGraph.h"
#include "medialib/DSLibGraphTools.h"
#include "medialib/DSLibMediaTypes.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/TaskMemory.h"
#include "platform/dshow/DShowGuids.h"
#include "platform/dshow/MediaDet.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/PinList.h"
#include "platform/dshow/StockClasses.h"
#include "platform/dshow/StreamSelect.h"

#include <cstring>

namespace {

// Goes into the record's format tag for Vorbis streams, since FillFromVorbisBlock takes no tag
// from the format block.
constexpr WORD kOggVorbisTag = 0x674F;
// Ends the doubling in Classify: 1 << 20 is 1,048,576 characters.
constexpr std::size_t kMaxPath = 1 << 20;

// Record must be a plain structure with a size member. The fill with zeros also covers padding,
// and fields a caller does not set read as 0.
template <class Record>
Record EmptyRecord()
{
    Record record;
    std::memset(&record, 0, sizeof(record));
    record.size = sizeof(Record);
    return record;
}

// The record is written only on success, so a bad index leaves the caller's data as it was. The
// list can change during an analysis, so callers hold m_lock.
template <class Record>
HRESULT CopyEntry(const std::vector<Record>& list, int index, Record* info)
{
    if (!info)
        return E_POINTER;
    if (index < 0 || std::size_t(index) >= list.size())
        return E_INVALIDARG;
    *info = list[std::size_t(index)];
    return S_OK;
}

// The classification with a normalised path of any length.
HRESULT Classify(const WideString& path, GUID* kind, WideString* normalised)
{
    // E_INVALIDARG is taken to mean that the buffer was too small, and the call is repeated with
    // twice the room. A path of 100 characters tries 356, 712, 1424 and so on up to 729,088, as
    // the next step would pass kMaxPath. An argument refused for another reason therefore also
    // ends as E_INVALIDARG, after the last try.
    for (std::size_t capacity = path.size() + 256; capacity <= kMaxPath; capacity *= 2) {
        std::vector<WCHAR> out(capacity);
        HRESULT hr = ClassifySource(path.c_str(), kind, out.data(), capacity);
        if (hr != E_INVALIDARG) {
            // The buffer may be larger than the text, so the length comes from the terminator and
            // not from the capacity.
            if (SUCCEEDED(hr))
                normalised->assign(out.data(), WideLength(out.data()));
            return hr;
        }
    }
    return E_INVALIDARG;
}

// Kinds that ListStreams sends to the splitter graph.
bool IsMpegKind(REFGUID kind)
{
    return kind == MEDIASUBTYPE_MPEG2_PROGRAM || kind == MEDIASUBTYPE_MPEG2_TRANSPORT ||
           kind == MEDIASUBTYPE_MPEG2_VIDEO || kind == MEDIASUBTYPE_MPEG1Video;
}

// The pin's duration through its own seeking interface.
LONGLONG PinDuration(IPin* pin)
{
    // Returns 0 both for a pin without seeking and for a failed query, so 0 means unknown as well
    // as empty. ListPins reads the value as 100 ns units.
    ComPtr<IMediaSeeking> seeking;
    LONGLONG duration = 0;
    if (FAILED(pin->QueryInterface(IID_IMediaSeeking, seeking.PutVoid())) || FAILED(seeking->GetDuration(&duration)))
        return 0;
    return duration;
}

// The Vorbis block: channels (the low 16 bits of the first field), rate,
// -, average bit rate.
void FillFromVorbisBlock(const AM_MEDIA_TYPE& mt, AudioStreamInfo* info)
{
    // The copies are limited to cbFormat, so a short block leaves the missing fields at 0 instead
    // of reading past its end. memcpy also spares the block any alignment demand.
    DWORD fields[4] = {};
    std::memcpy(fields, mt.pbFormat, std::min<std::size_t>(mt.cbFormat, sizeof(fields)));
    WORD channels = 0;
    std::memcpy(&channels, mt.pbFormat, std::min<std::size_t>(mt.cbFormat, sizeof(channels)));
    info->formatTag = kOggVorbisTag;
    info->channels = channels;
    info->samplesPerSec = fields[1];
    // Bits to bytes: 128,000 bits per second become 16,000.
    info->avgBytesPerSec = fields[3] / 8;
    // A fixed value; it is not read from the block.
    info->bitsPerSample = 16;
}

// Reads the splitter's stream descriptions; nothing is kept from them.
void ReadStreamSelection(IBaseFilter* splitter)
{
    ComPtr<IAMStreamSelect> select;
    DWORD count = 0;
    if (FAILED(splitter->QueryInterface(IID_IAMStreamSelect, select.PutVoid())) || FAILED(select->Count(&count)))
        return;
    for (DWORD i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* mt = nullptr;
        WCHAR* name = nullptr;
        // Info allocates the media type and the name for the caller, so both are released on each
        // pass. CoTaskMemFree accepts null, while the type is tested first.
        if (SUCCEEDED(select->Info(LONG(i), &mt, nullptr, nullptr, nullptr, &name, nullptr, nullptr))) {
            if (mt)
                DeleteMediaType(mt);
            CoTaskMemFree(name);
        }
    }
}

} // namespace

CDSLibPlayerMediaDetector::CDSLibPlayerMediaDetector(IUnknown* outer, HRESULT* result)
    : CDSLibBaseObject(outer, nullptr)
{
    if (result)
        *result = S_OK;
}

CDSLibPlayerMediaDetector::~CDSLibPlayerMediaDetector()
{
    Reset();
}

HRESULT CDSLibPlayerMediaDetector::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    // Each interface base has its own address inside the object, so the cast has to happen before
    // the pointer becomes void*. Storing plain this would give callers the wrong vtable.
    void* found = nullptr;
    if (iid == IID_IPlayerMediaAnalyzer)
        found = static_cast<IPlayerMediaAnalyzer*>(this);
    else if (iid == IID_IPlayerDVDInfo)
        found = static_cast<IPlayerDVDInfo*>(this);
    else if (iid == IID_IDSLibSourceMediaInfo)
        found = static_cast<IDSLibSourceMediaInfo*>(this);
    if (!found)
        return CDSLibBaseObject::NonDelegatingQueryInterface(iid, out);
    // The reference is counted on the owner, which is the outer object when this one is
    // aggregated.
    GetOwner()->AddRef();
    *out = found;
    return S_OK;
}

HRESULT CDSLibPlayerMediaDetector::AnalyzeW(const WCHAR* path)
{
    if (!path)
        return E_POINTER;
    CAutoLock lock(m_lock);
    m_path.assign(path, WideLength(path));
    m_narrowPath = ToNarrowText(m_path);
    return Analyze();
}

HRESULT CDSLibPlayerMediaDetector::AnalyzeA(const char* path)
{
    if (!path)
        return E_POINTER;
    CAutoLock lock(m_lock);
    m_narrowPath = path;
    m_path = ToWideText(m_narrowPath);
    return Analyze();
}

// Runs with m_lock held by AnalyzeW or AnalyzeA. Kind and kind text are set before the source is
// opened, and Reset takes them back if that step fails.
HRESULT CDSLibPlayerMediaDetector::Analyze()
{
    m_kind = GUID_NULL;
    m_kindText.clear();
    GUID kind = GUID_NULL;
    WideString normalised;
    HRESULT hr = Classify(m_path, &kind, &normalised);
    if (FAILED(hr)) {
        Reset();
        return hr;
    }
    // From here on the normalised path replaces the caller's spelling, and the filters load that
    // one.
    m_path = normalised;
    m_narrowPath = ToNarrowText(m_path);
    m_kind = kind;
    if (kind == SOURCETYPE_DVD) {
        m_kindText = "DVD Source";
        hr = OpenDiscSource(CLSID_VxDvdSource, true);
    } else if (kind == SOURCETYPE_DVDVR) {
        m_kindText = "MVR Source";
        hr = OpenDiscSource(CLSID_VxMvrSource, false);
    } else if (kind == SOURCETYPE_AudioCD) {
        m_kindText = "Audio-CD Source";
        hr = OpenDiscSource(CLSID_VxCdAudioSource, false);
    } else {
        m_kindText = "Media file";
        hr = ListStreams(kind);
    }
    if (FAILED(hr)) {
        Reset();
        return hr;
    }
    return S_OK;
}

// Works on local pointers and stores the filter in m_source only after a successful Load. A set
// m_source therefore means an open disc, which IsKind and Forward rely on.
HRESULT CDSLibPlayerMediaDetector::OpenDiscSource(REFCLSID clsid, bool dvd)
{
    m_source.Reset();
    CDSLibFiltersManager manager;
    ComPtr<IBaseFilter> source;
    HRESULT hr = manager.CreateFilter(clsid, source.Put());
    ComPtr<IFileSourceFilter> load;
    if (SUCCEEDED(hr))
        hr = source.As(IID_IFileSourceFilter, load);
    if (FAILED(hr))
        return hr;
    hr = load->Load(m_path.c_str(), nullptr);
    // A DVD may be given as its folder, so a refused path gets a second try with the index file:
    // /media/disc becomes /media/disc/VIDEO_TS.IFO. The slash is added only when the path does not
    // end in one.
    if (FAILED(hr) && dvd) {
        WideString retry = m_path;
        if (retry.empty() || retry.back() != u'/')
            retry += u'/';
        retry += u"VIDEO_TS.IFO";
        hr = load->Load(retry.c_str(), nullptr);
    }
    if (FAILED(hr))
        return hr;
    m_source = source;
    return S_OK;
}

HRESULT CDSLibPlayerMediaDetector::ListStreams(REFGUID kind)
{
    // A media file keeps no source filter. The lists must be empty before ListPins runs, because
    // it numbers streams by list size and judges success by whether the lists are empty.
    m_source.Reset();
    m_audio.clear();
    m_video.clear();
    if (IsMpegKind(kind))
        return ListSplitterStreams();
    if (kind == SOURCETYPE_MP4)
        return ListMp4Streams();
    return ListDetectorStreams();
}

HRESULT CDSLibPlayerMediaDetector::ListPins(IBaseFilter* filter)
{
    for (const ComPtr<IPin>& pin : dshow::PinsOf(filter, PINDIR_OUTPUT)) {
        AM_MEDIA_TYPE mt{};
        // Compares with S_OK because S_FALSE, a success code, can mean that the pin offered no
        // type.
        if (GetFirstMediaType(pin.Get(), &mt) != S_OK)
            continue;
        // The kind is worked out before FreeMediaType releases the format block.
        int kind = StreamKindOf(mt);
        FreeMediaType(mt);
        LONGLONG duration = PinDuration(pin.Get());
        if (kind == kStreamVideo) {
            auto info = EmptyRecord<VideoStreamInfo>();
            if (FAILED(FillVideoStreamInfo(pin.Get(), &info)))
                continue;
            info.duration100ns = duration;
            // 100 ns units to seconds: 600,000,000 gives 60.
            info.duration = double(duration) * 1e-7;
            // Numbered within its own list: pins in the order video, audio, audio get video 0,
            // audio 0 and audio 1. A pin whose details cannot be read uses up no number.
            info.streamIndex = std::uint32_t(m_video.size());
            m_video.push_back(info);
        } else if (kind == kStreamAudio) {
            auto info = EmptyRecord<AudioStreamInfo>();
            if (FAILED(FillAudioStreamInfo(pin.Get(), &info)))
                continue;
            info.duration = double(duration) * 1e-7;
            info.streamIndex = std::uint32_t(m_audio.size());
            m_audio.push_back(info);
        }
    }
    // A filter that yields neither audio nor video counts as a failure, which makes Analyze reset
    // the detector.
    return m_audio.empty() && m_video.empty() ? E_INVALIDARG : S_OK;
}

HRESULT CDSLibPlayerMediaDetector::ListSplitterStreams()
{
    // Builds a small graph of file reader and splitter. Each step runs only if the ones before it
    // succeeded, so the first failure falls through to the single check below.
    CDSLibGraph graph;
    HRESULT hr = graph.GetConstructionResult();
    ComPtr<IBaseFilter> reader, splitter;
    ComPtr<IFileSourceFilter> load;
    if (SUCCEEDED(hr))
        hr = graph.AddFilterByClsid(reader.Put(), CLSID_AsyncReader, u"File Source");
    if (SUCCEEDED(hr))
        hr = reader.As(IID_IFileSourceFilter, load);
    if (SUCCEEDED(hr))
        hr = load->Load(m_path.c_str(), nullptr);
    if (SUCCEEDED(hr))
        hr = graph.AddFilterByClsid(splitter.Put(), CLSID_MMSPLITTER, u"MS MpegSplitter");
    ComPtr<IPin> output, input;
    if (SUCCEEDED(hr))
        hr = GetOutputPin(reader.Get(), 0, output.Put());
    if (SUCCEEDED(hr))
        hr = GetInputPin(splitter.Get(), 0, input.Put());
    // The splitter has to be connected to the loaded reader before its output pins are listed, as
    // it learns the streams from the data.
    if (SUCCEEDED(hr))
        hr = graph.GetGraphBuilder()->ConnectDirect(output.Get(), input.Get(), nullptr);
    if (FAILED(hr))
        return E_INVALIDARG; // nothing could be listed
    ReadStreamSelection(splitter.Get());
    hr = ListPins(splitter.Get());
    // The stream records are copies, so they outlive the graph.
    graph.ClearGraph();
    return hr;
}

HRESULT CDSLibPlayerMediaDetector::ListMp4Streams()
{
    CDSLibFiltersManager manager;
    ComPtr<IBaseFilter> source;
    HRESULT hr = manager.CreateFilter(CLSID_VxMp4Source, source.Put());
    ComPtr<IFileSourceFilter> load;
    if (SUCCEEDED(hr))
        hr = source.As(IID_IFileSourceFilter, load);
    if (SUCCEEDED(hr))
        hr = load->Load(m_path.c_str(), nullptr);
    // The source is asked for its pins straight after Load, without a graph, and is released on
    // return; m_source stays empty for a media file.
    return FAILED(hr) ? hr : ListPins(source.Get());
}

HRESULT CDSLibPlayerMediaDetector::ListDetectorStreams()
{
    ComPtr<IMediaDet> detector;
    LONG streams = 0;
    HRESULT hr = dshow::OpenMediaDet(m_path, detector, &streams);
    if (FAILED(hr))
        return hr;
    for (LONG i = 0; i < streams; ++i) {
        AM_MEDIA_TYPE mt{};
        double length = 0;
        // A stream that cannot be selected or described is passed over and the rest are still
        // listed.
        if (FAILED(detector->put_CurrentStream(i)) || FAILED(detector->get_StreamMediaType(&mt)))
            continue;
        // The result is not checked: on failure length normally keeps its initial 0.
        detector->get_StreamLength(&length);
        if (mt.majortype == MEDIATYPE_Audio && mt.pbFormat) {
            auto info = EmptyRecord<AudioStreamInfo>();
            // The size test comes before the cast, so a block shorter than WAVEFORMATEX is never
            // read as one.
            bool wave = mt.formattype == FORMAT_WaveFormatEx && mt.cbFormat >= sizeof(WAVEFORMATEX);
            bool vorbis = mt.formattype == FORMAT_VorbisFormat || mt.formattype == FORMAT_VorbisFormat2;
            if (wave)
                FillAudioFromWave(*reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat), &info);
            else if (vorbis)
                FillFromVorbisBlock(mt, &info);
            info.duration = length;
            // Audio in another format is left out of the list, since nothing was filled in but the
            // duration.
            if (wave || vorbis)
                m_audio.push_back(info);
        } else if (mt.majortype == MEDIATYPE_Video && mt.formattype == FORMAT_VideoInfo &&
                   mt.cbFormat >= sizeof(VIDEOINFOHEADER)) {
            const BITMAPINFOHEADER& b = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
            auto info = EmptyRecord<VideoStreamInfo>();
            info.width = b.biWidth;
            info.height = b.biHeight;
            info.planes = b.biPlanes;
            info.bitCount = b.biBitCount;
            info.compression = b.biCompression;
            detector->get_FrameRate(&info.frameRate);
            // The aspect is simply the pixel size, as if pixels were square: 720 by 576 gives
            // 720:576, not reduced.
            info.aspectX = b.biWidth;
            info.aspectY = b.biHeight;
            info.duration = length;
            // Seconds to 100 ns units: 2.5 gives 25,000,000.
            info.duration100ns = LONGLONG(length * 1e7);
            m_video.push_back(info);
        }
        // Has to follow the branches, because they read the format block through pointers and the
        // reference b.
        FreeMediaType(mt);
    }
    // Unlike ListPins, this reports success even when no stream was added.
    return S_OK;
}

// Takes no lock itself: Analyze calls it with m_lock held, and the destructor calls it when nobody
// else may use the object.
void CDSLibPlayerMediaDetector::Reset()
{
    m_kind = GUID_NULL;
    m_kindText.clear();
    m_path.clear();
    m_narrowPath.clear();
    m_source.Reset();
    m_audio.clear();
    m_video.clear();
    std::memset(&m_mediaInfo, 0, sizeof(m_mediaInfo));
}

HRESULT CDSLibPlayerMediaDetector::GetSourceType(GUID* type)
{
    if (!type)
        return E_POINTER;
    CAutoLock lock(m_lock);
    *type = m_kind;
    return S_OK;
}

// The length excludes the terminator and is that of the whole text, even when the copy was cut. A
// call with a null buffer thus gives the size to allocate: "DVD Source" reports 10 and needs 11.
HRESULT CDSLibPlayerMediaDetector::GetSourceTypeText(char* buffer, int size, int* length)
{
    if (!length)
        return E_POINTER;
    CAutoLock lock(m_lock);
    if (buffer && size > 0)
        CopyRecordText(buffer, std::size_t(size - 1), m_kindText);
    *length = int(m_kindText.size());
    return S_OK;
}

HRESULT CDSLibPlayerMediaDetector::IsKind(REFGUID kind)
{
    CAutoLock lock(m_lock);
    // The kind alone is not enough; the disc source must be open too. S_FALSE is also a success
    // code, so callers compare with S_OK instead of using SUCCEEDED.
    return m_kind == kind && m_source ? S_OK : S_FALSE;
}

HRESULT CDSLibPlayerMediaDetector::IsDvd()
{
    return IsKind(SOURCETYPE_DVD);
}

HRESULT CDSLibPlayerMediaDetector::IsMvr()
{
    return IsKind(SOURCETYPE_DVDVR);
}

HRESULT CDSLibPlayerMediaDetector::IsAudioCd()
{
    return IsKind(SOURCETYPE_AudioCD);
}

HRESULT CDSLibPlayerMediaDetector::IsMediaFile()
{
    // Decided by exclusion, so S_OK means no disc source is open; it is also the answer before the
    // first analysis and after a failed one.
    return IsDvd() != S_OK && IsMvr() != S_OK && IsAudioCd() != S_OK ? S_OK : S_FALSE;
}

HRESULT CDSLibPlayerMediaDetector::GetReserved(int* value)
{
    if (!value)
        return E_POINTER;
    *value = 0;
    return S_OK;
}

HRESULT CDSLibPlayerMediaDetector::GetMediaInfo(MediaInfo* info)
{
    if (!info)
        return E_POINTER;
    CAutoLock lock(m_lock);
    *info = m_mediaInfo;
    return S_OK;
}

HRESULT CDSLibPlayerMediaDetector::GetAudioStreamCount(int* count)
{
    if (!count)
        return E_POINTER;
    CAutoLock lock(m_lock);
    *count = int(m_audio.size());
    return S_OK;
}

HRESULT CDSLibPlayerMediaDetector::GetVideoStreamCount(int* count)
{
    if (!count)
        return E_POINTER;
    CAutoLock lock(m_lock);
    *count = int(m_video.size());
    return S_OK;
}

HRESULT CDSLibPlayerMediaDetector::GetAudioStreamInfo(int index, AudioStreamInfo* info)
{
    CAutoLock lock(m_lock);
    // The lock covers both the range check and the copy, so an analysis cannot shrink the list
    // between them.
    return CopyEntry(m_audio, index, info);
}

HRESULT CDSLibPlayerMediaDetector::GetVideoStreamInfo(int index, VideoStreamInfo* info)
{
    CAutoLock lock(m_lock);
    return CopyEntry(m_video, index, info);
}

HRESULT CDSLibPlayerMediaDetector::GetSourceAudioStreamInfo(int index, AudioStreamInfo* info)
{
    // Reads the same list as GetAudioStreamInfo, with the same indices, and leaves the locking to
    // it.
    return GetAudioStreamInfo(index, info);
}

HRESULT CDSLibPlayerMediaDetector::GetSourceVideoStreamInfo(int index, VideoStreamInfo* info)
{
    return GetVideoStreamInfo(index, info);
}
