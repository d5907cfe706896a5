// Tells what a path is and what it holds: through the path classification
// a DVD, a DVD-VR recording, an audio CD or a media file. A disc kind keeps
// its source filter open, so that titles, chapters and streams can be read
// through IPlayerDVDInfo; a media file's audio and video streams are listed
// as stream records (IDSLibSourceMediaInfo). Used on the thread that made it.
#pragma once

#include "medialib/DSLibBaseObject.h"
#include "medialib/DSLibSourceMediaInfo.h"
#include "medialib/DSLibSourceType.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/DShowInterfaces.h"
#include "platform/filters/DiscSourceInterfaces.h"
#include "platform/filters/FileSourceModules.h"
#include "platform/win/Sync.h"
#include "platform/win/WideText.h"

#include <string>
#include <vector>

// {B673ADAF-7CB9-4513-8320-7C108D7937D5}
constexpr IID IID_IPlayerMediaAnalyzer = {0xB673ADAF, 0x7CB9, 0x4513, {0x83, 0x20, 0x7C, 0x10, 0x8D, 0x79, 0x37, 0xD5}};
// An analysis has to succeed before the other calls say much: until then the source type is
// GUID_NULL and its text is empty. Callers reach the methods by position, so their order is part
// of the interface.
struct IPlayerMediaAnalyzer : IUnknown {
    // The two Analyze calls differ in the path's character type and share the rest of the work.
    virtual HRESULT AnalyzeW(const WCHAR* path) = 0;
    virtual HRESULT AnalyzeA(const char* path) = 0;
    virtual HRESULT GetSourceType(GUID* type) = 0;
    // Copies the kind text when a buffer is given (cut to size - 1 at a
    // character boundary) and always writes the text's length.
    virtual HRESULT GetSourceTypeText(char* buffer, int size, int* length) = 0;
    // The four questions answer S_OK for yes and S_FALSE for no. Both pass SUCCEEDED, so compare
    // with S_OK.
    virtual HRESULT IsDvd() = 0;
    virtual HRESULT IsMvr() = 0;
    virtual HRESULT IsAudioCd() = 0;
    virtual HRESULT IsMediaFile() = 0;
    virtual HRESULT GetReserved(int* value) = 0;
};

// {78ED9D2E-AE1C-4A35-A55E-8E2641F63A54}: the disc information interface of
// the open DVD or CD source, operation by operation (its slot 6 is not
// reachable); E_FAIL without an open DVD or CD.
constexpr IID IID_IPlayerDVDInfo = {0x78ED9D2E, 0xAE1C, 0x4A35, {0xA5, 0x5E, 0x8E, 0x26, 0x41, 0xF6, 0x3A, 0x54}};
// The numbers in the method names are not positions in this interface. Info3 to Info5 do sit in
// slots 3 to 5, but one operation is skipped after them, so GetNumber is slot 6 here and Info10 is
// slot 9. Keep the order when changing anything.
struct IPlayerDVDInfo : IUnknown {
    // The intptr_t arguments go on to the source unread, so their meaning is settled between the
    // caller and the source filter.
    virtual HRESULT Info3(intptr_t a, intptr_t b, intptr_t c) = 0;
    virtual HRESULT Info4(intptr_t a, intptr_t b, intptr_t c) = 0;
    virtual HRESULT Info5(intptr_t a, intptr_t b) = 0;
    virtual HRESULT GetNumber(LONG* number) = 0;
    virtual HRESULT GetTitleCount(LONG* count) = 0;
    virtual HRESULT GetTitleDuration(LONG title, LONG reserved, LONGLONG* duration, LONG reserved2) = 0;
    virtual HRESULT Info10(intptr_t a, intptr_t b) = 0;
    virtual HRESULT GetAudioStreamCount(LONG title, LONG* count) = 0;
    virtual HRESULT GetAudioStreamRecord(LONG title, LONG stream, DiscAudioRecord* record) = 0;
    virtual HRESULT Info13(intptr_t a, intptr_t b) = 0;
    virtual HRESULT Info14(intptr_t a, intptr_t b, intptr_t c) = 0;
    virtual HRESULT GetChapterCount(LONG title, LONG* count) = 0;
    virtual HRESULT GetChapterDuration(LONG title, LONG chapter, LONG reserved, LONGLONG* duration) = 0;
    virtual HRESULT GetChapterName(LONG title, LONG chapter, LONG* number, char* textA, LONG sizeA, LONG* flagA,
                                   char* textB, LONG sizeB, LONG* flagB) = 0;
    virtual HRESULT Info18(intptr_t a, intptr_t b) = 0;
    virtual HRESULT Info19(intptr_t a) = 0;
    virtual HRESULT Info20(intptr_t a, intptr_t b, intptr_t c, intptr_t d) = 0;
    virtual HRESULT Info21(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e, intptr_t f) = 0;
    virtual HRESULT Info22(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e, intptr_t f) = 0;
};

// Each of the three interfaces brings its own IUnknown, and the single set of overrides below
// serves them all. Analysis results live in the private fields and are shared by the interfaces,
// so an AnalyzeW through one changes what the others return.
class CDSLibPlayerMediaDetector : public CDSLibBaseObject,
                                  public IPlayerMediaAnalyzer,
                                  public IPlayerDVDInfo,
                                  public IDSLibSourceMediaInfo {
public:
    // The outer object, if given, becomes the owner that counts references; result may be null.
    CDSLibPlayerMediaDetector(IUnknown* outer, HRESULT* result);
    ~CDSLibPlayerMediaDetector() override;

    // Answers for this object itself, while the plain QueryInterface goes to the owner. Swapping
    // the two would break aggregation.
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    // These three go through the owner so that an aggregated detector shares identity and lifetime
    // with its outer object.
    HRESULT QueryInterface(REFIID iid, void** out) override { return GetOwner()->QueryInterface(iid, out); }
    ULONG AddRef() override { return GetOwner()->AddRef(); }
    ULONG Release() override { return GetOwner()->Release(); }

    // IPlayerMediaAnalyzer. A failed analysis leaves the detector reset.
    HRESULT AnalyzeW(const WCHAR* path) override;
    HRESULT AnalyzeA(const char* path) override;
    HRESULT GetSourceType(GUID* type) override;
    HRESULT GetSourceTypeText(char* buffer, int size, int* length) override;
    HRESULT IsDvd() override;
    HRESULT IsMvr() override;
    HRESULT IsAudioCd() override;
    HRESULT IsMediaFile() override;
    HRESULT GetReserved(int* value) override;

    // IPlayerDVDInfo.
    HRESULT Info3(intptr_t a, intptr_t b, intptr_t c) override { return Forward(&IDvdPlusInfo::Info3, a, b, c); }
    // A forwarder names the source method of the same signature and adds nothing; lock, kind check
    // and interface query are in Forward.
    HRESULT Info4(intptr_t a, intptr_t b, intptr_t c) override { return Forward(&IDvdPlusInfo::Info4, a, b, c); }
    HRESULT Info5(intptr_t a, intptr_t b) override { return Forward(&IDvdPlusInfo::Info5, a, b); }
    HRESULT GetNumber(LONG* number) override { return Forward(&IDvdPlusInfo::GetNumber, number); }
    HRESULT GetTitleCount(LONG* count) override { return Forward(&IDvdPlusInfo::GetTitleCount, count); }
    HRESULT GetTitleDuration(LONG title, LONG reserved, LONGLONG* duration, LONG reserved2) override
    {
        return Forward(&IDvdPlusInfo::GetTitleDuration, title, reserved, duration, reserved2);
    }
    HRESULT Info10(intptr_t a, intptr_t b) override { return Forward(&IDvdPlusInfo::Info10, a, b); }
    HRESULT GetAudioStreamCount(LONG title, LONG* count) override
    {
        return Forward(&IDvdPlusInfo::GetAudioStreamCount, title, count);
    }
    HRESULT GetAudioStreamRecord(LONG title, LONG stream, DiscAudioRecord* record) override
    {
        return Forward(&IDvdPlusInfo::GetAudioStreamRecord, title, stream, record);
    }
    HRESULT Info13(intptr_t a, intptr_t b) override { return Forward(&IDvdPlusInfo::Info13, a, b); }
    HRESULT Info14(intptr_t a, intptr_t b, intptr_t c) override { return Forward(&IDvdPlusInfo::Info14, a, b, c); }
    HRESULT GetChapterCount(LONG title, LONG* count) override
    {
        return Forward(&IDvdPlusInfo::GetChapterCount, title, count);
    }
    HRESULT GetChapterDuration(LONG title, LONG chapter, LONG reserved, LONGLONG* duration) override
    {
        return Forward(&IDvdPlusInfo::GetChapterDuration, title, chapter, reserved, duration);
    }
    HRESULT GetChapterName(LONG title, LONG chapter, LONG* number, char* textA, LONG sizeA, LONG* flagA, char* textB,
                           LONG sizeB, LONG* flagB) override
    {
        return Forward(&IDvdPlusInfo::GetChapterName, title, chapter, number, textA, sizeA, flagA, textB, sizeB, flagB);
    }
    HRESULT Info18(intptr_t a, intptr_t b) override { return Forward(&IDvdPlusInfo::Info18, a, b); }
    HRESULT Info19(intptr_t a) override { return Forward(&IDvdPlusInfo::Info19, a); }
    HRESULT Info20(intptr_t a, intptr_t b, intptr_t c, intptr_t d) override
    {
        return Forward(&IDvdPlusInfo::Info20, a, b, c, d);
    }
    HRESULT Info21(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e, intptr_t f) override
    {
        return Forward(&IDvdPlusInfo::Info21, a, b, c, d, e, f);
    }
    HRESULT Info22(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e, intptr_t f) override
    {
        return Forward(&IDvdPlusInfo::Info22, a, b, c, d, e, f);
    }

    // IDSLibSourceMediaInfo: the stream lists; an index past the end gives
    // E_INVALIDARG and leaves the record alone. The MediaInfo record stays zero.
    HRESULT GetMediaInfo(MediaInfo* info) override;
    HRESULT GetAudioStreamCount(int* count) override;
    HRESULT GetVideoStreamCount(int* count) override;
    HRESULT GetAudioStreamInfo(int index, AudioStreamInfo* info) override;
    HRESULT GetVideoStreamInfo(int index, VideoStreamInfo* info) override;
    HRESULT GetSourceAudioStreamInfo(int index, AudioStreamInfo* info) override;
    HRESULT GetSourceVideoStreamInfo(int index, VideoStreamInfo* info) override;

private:
    // The method's parameter types and the argument types are deduced as separate packs, so an
    // argument need only convert to its parameter and not match it exactly. Arguments are copied,
    // but the pointers among them still lead to the caller's variables.
    template <class... Params, class... Args>
    HRESULT Forward(HRESULT (IDvdPlusInfo::*method)(Params...), Args... args)
    {
        // Held during the call into the source as well, so an analysis on another thread cannot
        // replace the source halfway.
        CAutoLock lock(m_lock);
        // A DVD-VR recording is refused although its source is open too; the calls pass for DVD
        // and audio CD alone.
        if (!m_source || (m_kind != SOURCETYPE_DVD && m_kind != SOURCETYPE_AudioCD))
            return E_FAIL;
        // The interface is queried anew for each call and released on return, so no pointer to it
        // outlives m_source.
        ComPtr<IDvdPlusInfo> info;
        HRESULT hr = m_source->QueryInterface(IID_IDvdPlusInfo, info.PutVoid());
        return FAILED(hr) ? hr : (info.Get()->*method)(args...);
    }

    // Analyze and the helpers it calls expect m_lock to be held already; the public methods take
    // it.
    HRESULT Analyze();
    // The dvd flag allows the second load attempt with the index file name.
    HRESULT OpenDiscSource(REFCLSID clsid, bool dvd);
    // Clears the lists and picks one of the three listing methods below by the kind.
    HRESULT ListStreams(REFGUID type);
    HRESULT ListSplitterStreams();
    HRESULT ListMp4Streams();
    HRESULT ListDetectorStreams();
    // The video and audio output pins of the filter into the lists.
    HRESULT ListPins(IBaseFilter* filter);
    void Reset();
    // Takes m_lock itself, unlike the helpers above.
    HRESULT IsKind(REFGUID kind);

    // Guards all the fields below.
    CCriticalSection m_lock;
    // Holds the caller's path at first and the normalised one once it is classified; m_narrowPath
    // is converted along with it.
    WideString m_path;
    std::string m_narrowPath;
    // GUID_NULL means that nothing was analysed yet or that the last analysis failed.
    GUID m_kind = GUID_NULL;
    std::string m_kindText;
    // Owned reference to the open disc source; empty for a media file, which is how IsKind and
    // Forward tell that there is no disc to ask.
    ComPtr<IBaseFilter> m_source;
    // A stream's position in its list is the index that the getters take.
    std::vector<AudioStreamInfo> m_audio;
    std::vector<VideoStreamInfo> m_video;
    MediaInfo m_mediaInfo{};
};
