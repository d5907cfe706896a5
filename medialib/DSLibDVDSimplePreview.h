// Plays a DVD title or an audio-CD track for preview in a graph of its own:
// the media detector tells what the path is, the DVD source or the audio-CD
// source builds its chain, and their video and audio outputs go to the
// library's renderers (for an audio CD the video is the visualisation's
// picture of the sound). Stream information, stream choice and disc
// navigation are passed through to the open source; a title or chapter
// chosen takes effect at Apply, which rebuilds the source and connects both
// renderers again.
#pragma once

#include "medialib/DSLibBaseAudioRenderer.h"
#include "medialib/DSLibBaseObject.h"
#include "medialib/DSLibBaseVideoRenderer.h"
#include "medialib/DSLibGraph.h"
#include "medialib/DSLibBaseFileSource.h"
#include "medialib/DSLibSourceMediaInfo.h"
#include "medialib/DSLibSourceType.h"
#include "platform/filters/DiscSourceInterfaces.h"
#include "platform/win/Sync.h"

#include <memory>
#include <string>

class CDLibDVDPlusSource;
class CDSLibAudioCDSource;
class CDSLibDiscSource;

class CDSLibDVDSimplePreview : public CDSLibBaseObject,
                               public IDSLibBaseVideoRenderer,
                               public IDSLibBaseAudioRenderer,
                               public IDSLibSourceMediaInfo,
                               public ISourceStreamSelector,
                               public IDvdPlusControls2 {
public:
    // *result: S_OK, the graph's or a renderer's construction failure.
    CDSLibDVDSimplePreview(IUnknown* outer, HRESULT* result);
    ~CDSLibDVDSimplePreview() override;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    HRESULT QueryInterface(REFIID iid, void** out) override { return GetOwner()->QueryInterface(iid, out); }
    ULONG AddRef() override { return GetOwner()->AddRef(); }
    ULONG Release() override { return GetOwner()->Release(); }

    // Stops the graph and opens the path: a DVD-Video folder, image or
    // device, or an audio-CD track; null closes. E_NOTIMPL for DVD-VR,
    // E_FAIL for anything else; no source is left open after a failure.
    HRESULT OpenSource(const WCHAR* path);
    // Media time (100 ns); E_POINTER when the graph has no seeking.
    HRESULT SetPosition(LONGLONG position);
    HRESULT GetPosition(LONGLONG* position, LONGLONG* duration);
    HRESULT Run();
    HRESULT Stop();
    HRESULT Pause();

    // IDSLibBaseVideoRenderer, passed to the video renderer.
    HRESULT GetRendererClsid(CLSID* clsid) override;
    HRESULT SetVideoWindow(HWND owner, LONG style, LONG left, LONG top, LONG width, LONG height) override;
    HRESULT SetFullScreen(BOOL on, HWND drain) override;
    HRESULT IsFullScreen(BOOL* on) override;
    HRESULT GetVideoWindowHandle(HWND* window) override;
    HRESULT GetCurrentImage(LONG* size, LONG* buffer) override;

    // IDSLibBaseAudioRenderer, passed to the audio renderer.
    HRESULT GetVolume(LONG* volume) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT GetBalance(LONG* balance) override;
    HRESULT SetBalance(LONG balance) override;

    // IDSLibSourceMediaInfo of the open source; E_POINTER when none is open.
    HRESULT GetMediaInfo(MediaInfo* info) override;
    HRESULT GetAudioStreamCount(int* count) override;
    HRESULT GetVideoStreamCount(int* count) override;
    HRESULT GetAudioStreamInfo(int index, AudioStreamInfo* info) override;
    HRESULT GetVideoStreamInfo(int index, VideoStreamInfo* info) override;
    HRESULT GetSourceAudioStreamInfo(int index, AudioStreamInfo* info) override;
    HRESULT GetSourceVideoStreamInfo(int index, VideoStreamInfo* info) override;

    // ISourceStreamSelector of the open source; E_POINTER when none is
    // open. Selections and GetSubpictureInfo give E_ACCESSDENIED between a
    // title or chapter choice and the Apply that connects it.
    HRESULT GetAudioTrackCount(int* count) override;
    HRESULT GetAudioTrackInfo(int index, bool* selected, void* info) override;
    HRESULT SelectAudioTrack(int index, int reserved) override;
    HRESULT SelectAudioTrackById(int id, int reserved) override;
    HRESULT GetSubpictureCount(int* count) override;
    HRESULT GetSubpictureInfo(int index, bool* selected, void* info) override;
    HRESULT SelectSubpicture(int index, int reserved) override;
    HRESULT SelectSubpictureById(int id, int reserved) override;

    // IDvdPlusControls2, passed to the open source's filter; E_POINTER
    // when none is open. SelectTitle and SelectChapter wait for Apply.
    HRESULT GetSelectedTitle(LONG* title) override;
    HRESULT SelectTitle(LONG title) override;
    HRESULT SelectChapter(LONG title, LONG chapter) override;
    HRESULT Control6(intptr_t a, intptr_t b, intptr_t c, intptr_t d) override;
    HRESULT Control7(intptr_t a, intptr_t b) override;
    HRESULT Control8(intptr_t a, intptr_t b) override;
    HRESULT Control9(intptr_t a, intptr_t b) override;
    HRESULT Control10(intptr_t a, intptr_t b) override;
    HRESULT Control11(intptr_t a) override;
    HRESULT Control12(intptr_t a) override;
    // Stops the graph, rebuilds the open source and connects its audio and
    // video outputs to the renderers again.
    HRESULT Apply() override;

    CDSLibGraph& GetGraph() { return m_graph; }
    // The source kind (SOURCETYPE_...) the media detector gave for the last path.
    const GUID& GetSourceKind() const { return m_sourceKind; }
    // The path of the open source; empty when none is open.
    const WideString& GetSourcePath() const { return m_sourcePath; }

private:
    void Close();
    template <class Source>
    HRESULT OpenDiscSource(const WCHAR* path, std::unique_ptr<Source>& slot);
    HRESULT ConnectOutputs(CDSLibBaseFileSource* source, bool audioFirst);
    template <class Call>
    HRESULT WithSource(Call call);
    template <class Call>
    HRESULT WithSelector(bool needsReady, Call call);

    CDSLibGraph m_graph;
    CCriticalSection m_lock;
    std::unique_ptr<CDSLibBaseVideoRenderer> m_videoRenderer;
    std::unique_ptr<CDSLibBaseAudioRenderer> m_audioRenderer;
    GUID m_sourceKind = GUID_NULL;
    WideString m_sourcePath;
    std::unique_ptr<CDLibDVDPlusSource> m_dvdSource;
    CDSLibDiscSource* m_current = nullptr;
    std::unique_ptr<CDSLibAudioCDSource> m_cdSource;
    bool m_ready = false;
};
