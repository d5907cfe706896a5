// The segment list of the batch player: pieces of media files (a path with
// a start and a stop inside the file) played as one timeline. It caches
// each file's duration and stream descriptions, and converts between list
// time and a segment index with a position inside that segment's file.
// Times are signed 64-bit counts of 100-ns units.
#pragma once

#include "medialib/DSLibBaseControls.h"
#include "medialib/DSLibBaseObject.h"
#include "medialib/DSLibSourceMediaInfo.h"
#include "platform/win/Sync.h"
#include "platform/win/WideText.h"

#include <atomic>
#include <map>
#include <memory>
#include <vector>

// {656A7F68-C1F6-41D1-AC1E-33B4524257FD} (the interface name is spelt so)
constexpr IID IID_IDSLibSegmentsContols = {0x656A7F68, 0xC1F6, 0x41D1, {0xAC, 0x1E, 0x33, 0xB4, 0x52, 0x42, 0x57, 0xFD}};

// Called with the segment index and the user data whenever another segment
// becomes the current one, on the thread that switched.
using SegmentChangeCallback = int (*)(int index, void* data);

struct IDSLibSegmentsContols : IUnknown {
    // Null start or stop: the file's; a stop not after the start plays the
    // whole file; a null or small file duration is looked up. E_FAIL while
    // the list is locked or when the duration cannot be found.
    virtual HRESULT AddSegment(const LONGLONG* start, const LONGLONG* stop, const WCHAR* path,
                               const LONGLONG* fileDuration) = 0;
    // E_FAIL while the list is locked. The media-info cache is kept.
    virtual HRESULT ClearSegments() = 0;
    // E_FAIL (with 0 written) for an empty list.
    virtual HRESULT GetSegmentCount(int* count) = 0;
    // *path (or null): a copy with CoTaskMemAlloc, null for a path of fewer than two characters.
    virtual HRESULT GetSegment(int index, LONGLONG* start, LONGLONG* stop, WCHAR** path) = 0;
    virtual HRESULT GetSegmentMediaInfo(int index, VideoStreamInfo* video, AudioStreamInfo* audio) = 0;
    virtual HRESULT GetTotalDuration(LONGLONG* duration) = 0;
    virtual HRESULT GetCurrentSegment(int* index) = 0;
    virtual HRESULT SetSegmentCallback(SegmentChangeCallback callback, void* data) = 0;
    // 0 on success, 1 when the player's position cannot be read.
    virtual int GetPlayPosition(int* index, LONGLONG* filePosition, LONGLONG* offset) = 0;
};

struct PlaySegment {
    LONGLONG start = -1;
    LONGLONG stop = -1;
    LONGLONG fileDuration = -1;
    LONGLONG length = -1;
    WideString path;
    bool open = false;
};

// One entry of the media-info cache; a stream kind the file lacks stays zero.
struct SegmentMediaInfo {
    VideoStreamInfo video{};
    AudioStreamInfo audio{};
};

class CDSLibSegmentsControl : public CDSLibBaseObject, public IDSLibSegmentsContols {
public:
    // controls: the player's, whose position the list reports (not owned).
    CDSLibSegmentsControl(IUnknown* outer, IDSLibBaseControls* controls, DSLibLog* log);

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    HRESULT QueryInterface(REFIID iid, void** out) override { return GetOwner()->QueryInterface(iid, out); }
    ULONG AddRef() override { return GetOwner()->AddRef(); }
    ULONG Release() override { return GetOwner()->Release(); }

    HRESULT AddSegment(const LONGLONG* start, const LONGLONG* stop, const WCHAR* path,
                       const LONGLONG* fileDuration) override;
    HRESULT ClearSegments() override;
    HRESULT GetSegmentCount(int* count) override;
    HRESULT GetSegment(int index, LONGLONG* start, LONGLONG* stop, WCHAR** path) override;
    HRESULT GetSegmentMediaInfo(int index, VideoStreamInfo* video, AudioStreamInfo* audio) override;
    HRESULT GetTotalDuration(LONGLONG* duration) override;
    HRESULT GetCurrentSegment(int* index) override;
    HRESULT SetSegmentCallback(SegmentChangeCallback callback, void* data) override;
    int GetPlayPosition(int* index, LONGLONG* filePosition, LONGLONG* offset) override;

    // The batch player's operations.
    void SetEditLock(int value) { m_editLock = value; }
    // E_INVALIDARG outside the list.
    HRESULT SetCurrentIndex(int index);
    int GetCurrentIndex() const { return m_current; }
    // Empty outside the list.
    WideString GetPath(int index);
    // -2 outside the list.
    LONGLONG GetStart(int index);
    LONGLONG GetStop(int index);
    // The segment holding the list time and the position in its file:
    // E_POINTER for a null index, E_FAIL for an empty list, E_INVALIDARG
    // for a time before 0 or not before the total.
    HRESULT FindSegmentAt(LONGLONG listTime, int* index, LONGLONG* filePosition);
    HRESULT ToListTime(int index, LONGLONG filePosition, LONGLONG* listTime);
    // The callback's result; 1 without a callback.
    int NotifySegmentChange(int index);
    // The file duration of the first segment of the path, or -1.
    LONGLONG FindKnownDuration(const WCHAR* path);
    HRESULT IsFileOpen(int index, BYTE* open);
    // Marks every segment of that segment's file open and clears the others.
    HRESULT MarkFileOpen(int index);
    HRESULT ClearFileOpen();

protected:
    // The file's stream descriptions by the media detector; false when it
    // cannot be analysed. Runs under no lock of the list.
    virtual bool Analyse(const WideString& path, SegmentMediaInfo& info);

private:
    bool Inside(int index) const { return index >= 0 && std::size_t(index) < m_segments.size(); }
    LONGLONG FindKnownDurationLocked(const WideString& path) const;
    // A listed segment's duration of the file, else the analysis's; 0 or
    // less when neither is known. Takes the list lock only for the look.
    LONGLONG FileDurationOf(const WideString& path);
    // The cache entry of the path, filled on first use; null when the file cannot be analysed.
    const SegmentMediaInfo* MediaInfoOf(const WideString& path);

    IDSLibBaseControls* m_controls;
    DSLibLog* m_log;
    CCriticalSection m_listLock;
    std::atomic<int> m_current{0};
    std::vector<PlaySegment> m_segments;
    std::atomic<int> m_editLock{0};
    CCriticalSection m_callbackLock;
    CCriticalSection m_cacheLock;
    std::map<WideString, std::unique_ptr<SegmentMediaInfo>> m_cache;
    SegmentChangeCallback m_callback = nullptr;
    void* m_callbackData = nullptr;
};
