/*
 * Keeps an ordered list of file pieces and maps between their joined timeline and positions inside
 * the single files. AddSegment settles a piece's range and file duration before it enters the
 * list, so the time conversions can rely on a stop after the start. A duration comes from the
 * caller, from a listed segment of the same path, or from a media analysis cached by path. List,
 * cache and callback have a lock each, and the analysis runs with the list lock released. The
 * current index and the edit lock are atomics, so they can be read without a lock.
 */
#include "medialib/DSLibSegmentsControl.h"

#include "medialib/DSLibPlayerMediaDetector.h"
#include "platform/com/TaskMemory.h"
#include "vrx/VRXWaitCursor.h"

#include <cstring>

CDSLibSegmentsControl::CDSLibSegmentsControl(IUnknown* outer, IDSLibBaseControls* controls, DSLibLog* log)
    : CDSLibBaseObject(outer, "CDSLibSegmentsControl"), m_controls(controls), m_log(log)
{
}

HRESULT CDSLibSegmentsControl::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IDSLibSegmentsContols)
        return GetInterface(static_cast<IDSLibSegmentsContols*>(this), out);
    return CDSLibBaseObject::NonDelegatingQueryInterface(iid, out);
}

// The returned pointer outlives the lock: each entry is held by its own unique_ptr, so later
// insertions into the map do not move it, and ClearSegments leaves the cache alone.
const SegmentMediaInfo* CDSLibSegmentsControl::MediaInfoOf(const WideString& path)
{
    CAutoLock lock(m_cacheLock);
    auto found = m_cache.find(path);
    if (found != m_cache.end())
        return found->second.get();
    // The cache lock stays held during the analysis, so two threads asking for the same new path
    // analyse it once. A failure is not cached; the next call tries the file again.
    auto info = std::make_unique<SegmentMediaInfo>();
    if (!Analyse(path, *info))
        return nullptr;
    return m_cache.emplace(path, std::move(info)).first->second.get();
}

bool CDSLibSegmentsControl::Analyse(const WideString& path, SegmentMediaInfo& info)
{
    HRESULT hr = S_OK;
    CDSLibPlayerMediaDetector detector(nullptr, &hr);
    if (FAILED(hr) || FAILED(detector.AnalyzeW(path.c_str())) || FAILED(detector.IsMediaFile()))
        return false;
    // Only the first stream of each kind is described, and one kind is enough for success.
    bool video = SUCCEEDED(detector.GetSourceVideoStreamInfo(0, &info.video));
    bool audio = SUCCEEDED(detector.GetSourceAudioStreamInfo(0, &info.audio));
    // FileDurationOf prefers a positive video duration, so a record whose read failed is zeroed
    // lest leftovers in it be taken for a real stream.
    if (!video)
        info.video = VideoStreamInfo{};
    if (!audio)
        info.audio = AudioStreamInfo{};
    return video || audio;
}

LONGLONG CDSLibSegmentsControl::FileDurationOf(const WideString& path)
{
    {
        // The list lock ends with this block, before the slow part. A path already listed needs no
        // analysis.
        CAutoLock lock(m_listLock);
        const LONGLONG known = FindKnownDurationLocked(path);
        if (known > 0)
            return known;
    }
    CVRXWaitCursor wait;
    const SegmentMediaInfo* info = MediaInfoOf(path);
    if (!info) {
        m_log->Log("CDSLibSegmentsControl::AddSegment Error: Can't analyse the file...");
        return -1;
    }
    // Video decides when it has a duration, otherwise audio. Seconds become 100-ns units: 2.5 s
    // gives 25,000,000.
    const double seconds = info->video.duration > 0 ? info->video.duration : info->audio.duration;
    return LONGLONG(seconds * 1e7);
}

HRESULT CDSLibSegmentsControl::AddSegment(const LONGLONG* start, const LONGLONG* stop, const WCHAR* path,
                                          const LONGLONG* fileDuration)
{
    // A first look at the edit lock, which spares the analysis of a file that would be refused
    // anyway.
    if (m_editLock != 0)
        return E_FAIL;
    if (!path)
        return E_POINTER;
    PlaySegment segment;
    segment.path.assign(path, WideLength(path));
    // Analysed under no lock of the list: a playing player's position
    // queries never wait for a file being added.
    segment.fileDuration = fileDuration && *fileDuration > 1 ? *fileDuration : FileDurationOf(segment.path);
    if (segment.fileDuration <= 0)
        return E_FAIL; // a file of no known length cannot take a place on the timeline
    segment.start = start ? *start : 0;
    segment.stop = stop ? *stop : segment.fileDuration;
    // Also catches a start past the end: start 50,000,000 with a null stop in a file of 30,000,000
    // gives stop 30,000,000, so the piece becomes 0 to 30,000,000.
    if (segment.stop <= segment.start) {
        segment.start = 0;
        segment.stop = segment.fileDuration;
    }
    segment.length = segment.stop - segment.start;
    CAutoLock lock(m_listLock);
    // Looked at again because the edit lock may have been set while the file was being analysed.
    if (m_editLock != 0)
        return E_FAIL;
    m_segments.push_back(std::move(segment));
    return S_OK;
}

HRESULT CDSLibSegmentsControl::ClearSegments()
{
    CAutoLock lock(m_listLock);
    if (m_editLock != 0)
        return E_FAIL;
    m_segments.clear();
    // Index 0 is outside an empty list, so GetPath and GetStart answer with their out-of-list
    // values until a segment is added.
    m_current = 0;
    return S_OK;
}

HRESULT CDSLibSegmentsControl::GetSegmentCount(int* count)
{
    if (!count)
        return E_POINTER;
    CAutoLock lock(m_listLock);
    *count = int(m_segments.size());
    return m_segments.empty() ? E_FAIL : S_OK;
}

HRESULT CDSLibSegmentsControl::GetSegment(int index, LONGLONG* start, LONGLONG* stop, WCHAR** path)
{
    if (!start || !stop)
        return E_POINTER;
    CAutoLock lock(m_listLock);
    if (!Inside(index))
        return E_INVALIDARG;
    const PlaySegment& segment = m_segments[std::size_t(index)];
    *start = segment.start;
    *stop = segment.stop;
    if (!path)
        return S_OK;
    *path = nullptr;
    // The caller gets S_OK with a null path here, so success alone does not mean there is a string
    // to free.
    if (segment.path.size() < 2)
        return S_OK;
    // Room for the terminator is included, which c_str() supplies to the copy. The caller frees
    // the block with CoTaskMemFree.
    std::size_t bytes = (segment.path.size() + 1) * sizeof(WCHAR);
    *path = static_cast<WCHAR*>(CoTaskMemAlloc(bytes));
    if (!*path)
        return E_OUTOFMEMORY;
    std::memcpy(*path, segment.path.c_str(), bytes);
    return S_OK;
}

HRESULT CDSLibSegmentsControl::GetSegmentMediaInfo(int index, VideoStreamInfo* video, AudioStreamInfo* audio)
{
    WideString path;
    {
        CAutoLock lock(m_listLock);
        if (!Inside(index) || (!video && !audio))
            return E_INVALIDARG;
        // The path is copied so that the list lock can be released before MediaInfoOf, which may
        // have to analyse the file.
        path = m_segments[std::size_t(index)].path;
    }
    const SegmentMediaInfo* info = MediaInfoOf(path);
    if (!info)
        return E_FAIL;
    if (video)
        *video = info->video;
    if (audio)
        *audio = info->audio;
    return S_OK;
}

HRESULT CDSLibSegmentsControl::GetTotalDuration(LONGLONG* duration)
{
    if (!duration)
        return E_POINTER;
    CAutoLock lock(m_listLock);
    *duration = 0;
    for (const PlaySegment& segment : m_segments)
        *duration += segment.stop - segment.start;
    return S_OK;
}

HRESULT CDSLibSegmentsControl::GetCurrentSegment(int* index)
{
    if (!index)
        return E_POINTER;
    *index = m_current;
    return S_OK;
}

HRESULT CDSLibSegmentsControl::SetSegmentCallback(SegmentChangeCallback callback, void* data)
{
    // Function and data change together under the lock, so NotifySegmentChange cannot pair a new
    // callback with old data. A null callback switches notification off.
    CAutoLock lock(m_callbackLock);
    m_callback = callback;
    m_callbackData = data;
    return S_OK;
}

int CDSLibSegmentsControl::GetPlayPosition(int* index, LONGLONG* filePosition, LONGLONG* offset)
{
    // Read once, so that the reported index and the offset refer to the same segment even if the
    // current one changes meanwhile. The index is written even when the position cannot be read.
    int current = m_current;
    if (index)
        *index = current;
    LONGLONG position = 0;
    if (!m_controls || FAILED(m_controls->GetCurrentPosition(&position)))
        return 1;
    if (filePosition)
        *filePosition = position;
    if (offset) {
        // GetStart gives -2 when the list was emptied or the index is outside it; the offset is
        // then 0.
        LONGLONG start = GetStart(current);
        *offset = start >= 0 ? position - start : 0;
    }
    return 0;
}

HRESULT CDSLibSegmentsControl::SetCurrentIndex(int index)
{
    CAutoLock lock(m_listLock);
    if (!Inside(index))
        return E_INVALIDARG;
    m_current = index;
    return S_OK;
}

WideString CDSLibSegmentsControl::GetPath(int index)
{
    CAutoLock lock(m_listLock);
    return Inside(index) ? m_segments[std::size_t(index)].path : WideString();
}

LONGLONG CDSLibSegmentsControl::GetStart(int index)
{
    CAutoLock lock(m_listLock);
    return Inside(index) ? m_segments[std::size_t(index)].start : -2;
}

LONGLONG CDSLibSegmentsControl::GetStop(int index)
{
    CAutoLock lock(m_listLock);
    return Inside(index) ? m_segments[std::size_t(index)].stop : -2;
}

HRESULT CDSLibSegmentsControl::FindSegmentAt(LONGLONG listTime, int* index, LONGLONG* filePosition)
{
    if (!index)
        return E_POINTER;
    CAutoLock lock(m_listLock);
    if (m_segments.empty())
        return E_FAIL;
    LONGLONG total = 0;
    for (const PlaySegment& segment : m_segments)
        total += segment.length;
    // The end is exclusive: lengths 100 and 50 make 150, so 149 is the last valid time.
    if (listTime < 0 || listTime >= total)
        return E_INVALIDARG;
    LONGLONG listStart = 0;
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        const PlaySegment& segment = m_segments[i];
        // A boundary belongs to the later segment. With lengths 100 and 50 and the second starting
        // at 20 in its file, time 120 gives index 1 and file position 20 + (120 - 100) = 40.
        if (listStart <= listTime && listTime < listStart + segment.length) {
            *index = int(i);
            if (filePosition)
                *filePosition = segment.start + (listTime - listStart);
            return S_OK;
        }
        listStart += segment.length;
    }
    return E_FAIL;
}

HRESULT CDSLibSegmentsControl::ToListTime(int index, LONGLONG filePosition, LONGLONG* listTime)
{
    if (!listTime)
        return E_POINTER;
    CAutoLock lock(m_listLock);
    if (!Inside(index))
        return E_INVALIDARG;
    // The reverse of FindSegmentAt: with the same lengths 100 and 50, index 1 and file position 40
    // give 100 + 40 - 20 = 120. The position is not checked against the segment, so one before its
    // start gives a time before the segment's place in the list.
    LONGLONG before = 0;
    for (int i = 0; i < index; ++i)
        before += m_segments[std::size_t(i)].length;
    *listTime = before + filePosition - m_segments[std::size_t(index)].start;
    return S_OK;
}

int CDSLibSegmentsControl::NotifySegmentChange(int index)
{
    // The callback runs with this lock held, so another thread's SetSegmentCallback waits until it
    // has returned. The list lock is not taken here.
    CAutoLock lock(m_callbackLock);
    return m_callback ? m_callback(index, m_callbackData) : 1;
}

// Paths are compared character by character, so another spelling of the same file does not match.
// The caller must hold m_listLock.
LONGLONG CDSLibSegmentsControl::FindKnownDurationLocked(const WideString& path) const
{
    for (const PlaySegment& segment : m_segments)
        if (segment.path == path)
            return segment.fileDuration;
    return -1;
}

LONGLONG CDSLibSegmentsControl::FindKnownDuration(const WCHAR* path)
{
    if (!path)
        return -1;
    CAutoLock lock(m_listLock);
    return FindKnownDurationLocked(WideString(path, WideLength(path)));
}

HRESULT CDSLibSegmentsControl::IsFileOpen(int index, BYTE* open)
{
    if (!open)
        return E_POINTER;
    CAutoLock lock(m_listLock);
    if (!Inside(index))
        return E_INVALIDARG;
    *open = m_segments[std::size_t(index)].open ? 1 : 0;
    return S_OK;
}

HRESULT CDSLibSegmentsControl::MarkFileOpen(int index)
{
    CAutoLock lock(m_listLock);
    if (!Inside(index))
        return E_INVALIDARG;
    WideString path = m_segments[std::size_t(index)].path;
    // The flag belongs to the file, not the piece: in a list A, B, A, marking index 0 sets
    // segments 0 and 2 and clears 1.
    for (PlaySegment& segment : m_segments)
        segment.open = segment.path == path;
    return S_OK;
}

HRESULT CDSLibSegmentsControl::ClearFileOpen()
{
    CAutoLock lock(m_listLock);
    for (PlaySegment& segment : m_segments)
        segment.open = false;
    return S_OK;
}
