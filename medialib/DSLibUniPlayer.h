// Plays one media file at a time through a graph of its own: the universal
// file source decodes it, the video renderer shows the picture in a child
// window of the caller's choosing and the audio renderer plays the sound.
// A file is opened through IFileSinkFilter::SetFileName (null closes it);
// the graph's playback interface, the video renderer's and the audio
// renderer's are handed out. In frame-capture mode a sample grabber takes
// the video as RGB24 (to a null renderer without a window), each frame is
// copied into the player's frame buffer, and the file's video and audio are
// described.
#pragma once

#include "medialib/DSLibBaseAudioRenderer.h"
#include "medialib/DSLibBaseControls.h"
#include "medialib/DSLibBaseObject.h"
#include "medialib/DSLibBaseVideoRenderer.h"
#include "medialib/DSLibFilterSet.h"
#include "medialib/DSLibGraph.h"
#include "medialib/DSLibMediaTypes.h"
#include "medialib/DSLibSourceMediaInfo.h"
#include "platform/dshow/SampleGrabber.h"
#include "platform/win/Sync.h"

#include <memory>
#include <mutex>
#include <vector>

class CDSLibUniFileSource;
class CDSLibUniPlayer;

// The grabber's callback: hands every frame to its player. The player owns it.
class CDSLibUPGrabberCB : public ISampleGrabberCB {
public:
    explicit CDSLibUPGrabberCB(CDSLibUniPlayer* player) : m_player(player) {}
    virtual ~CDSLibUPGrabberCB() = default;
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 2; }
    HRESULT SampleCB(double sampleTime, IMediaSample* sample) override;
    HRESULT BufferCB(double, BYTE*, LONG) override { return E_NOTIMPL; }

private:
    CDSLibUniPlayer* m_player;
};

class CDSLibUniPlayer : public CDSLibBaseObject,
                        public IFileSinkFilter,
                        public IDSLibBaseVideoRenderer,
                        public IDSLibBaseAudioRenderer {
public:
    // The window settings count only with an owner window, each pair only
    // when its pointer is given. *result: S_OK or the failure of a part.
    CDSLibUniPlayer(IUnknown* outer, HRESULT* result, HWND owner, const LONG* style, const LONG* leftTop,
                    const LONG* size, bool capture);
    ~CDSLibUniPlayer() override;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    HRESULT QueryInterface(REFIID iid, void** out) override { return GetOwner()->QueryInterface(iid, out); }
    ULONG AddRef() override { return GetOwner()->AddRef(); }
    ULONG Release() override { return GetOwner()->Release(); }

    // IFileSinkFilter: opens the file (the media type is ignored); a null
    // path empties the player and gives S_FALSE.
    HRESULT SetFileName(const WCHAR* path, const AM_MEDIA_TYPE* mt) override;
    HRESULT GetCurFile(WCHAR**, AM_MEDIA_TYPE*) override { return E_NOTIMPL; }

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

    // The grabber's frame, copied into the frame buffer (capture mode).
    HRESULT SampleCB(double sampleTime, IMediaSample* sample);

    DSLibLog& GetLog() { return m_log; }
    CDSLibGraph& GetGraph() { return m_graph; }
    // Capture mode: the file's descriptions and the last frame (header, then pixels).
    const VideoStreamInfo& GetVideoDescription() const { return m_videoInfo; }
    const AudioStreamInfo& GetAudioDescription() const { return m_audioInfo; }
    std::vector<BYTE> GetFrame();

private:
    void Note(const char* line);
    HRESULT BuildPlaybackChain();
    HRESULT BuildCaptureChain(IPin* video, IPin* audio);
    // Adds a filter of the class to the graph and the filter set.
    HRESULT AddOwnFilter(REFCLSID clsid, const WCHAR* name, IBaseFilter** filter);
    HRESULT ConnectToInput(IPin* upstream, IBaseFilter* filter);
    HRESULT PrepareFrameBuffer(ISampleGrabber* grabber);
    void DescribeAudio(IPin* audio);
    void DescribeVideo(IPin* video);
    double FrameRateOf(const VideoHeader& header);

    CDSLibGraph m_graph;
    CCriticalSection m_lock;
    WideString m_fileName;
    DSLibLog m_log;
    std::unique_ptr<CDSLibBaseControls> m_controls;
    std::unique_ptr<CDSLibUniFileSource> m_source;
    CDSLibFilterSet m_filterSet;
    std::unique_ptr<CDSLibBaseVideoRenderer> m_videoRenderer;
    std::unique_ptr<CDSLibBaseAudioRenderer> m_audioRenderer;
    CMediaType m_captureType;
    std::unique_ptr<CDSLibUPGrabberCB> m_grabberCallback;
    HWND m_owner = nullptr;
    LONG m_style = 0, m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    BITMAPINFOHEADER m_frameHeader{};
    // The frame buffer has a lock of its own: the streaming thread never
    // waits for the player's lock, which a file switch holds while it stops the graph.
    std::mutex m_frameMutex;
    std::vector<BYTE> m_frame; // header, then the pixels
    std::size_t m_newestSize = 0;
    VideoStreamInfo m_videoInfo{};
    AudioStreamInfo m_audioInfo{};
    bool m_capture;
    bool m_hasAudio = false;
};
