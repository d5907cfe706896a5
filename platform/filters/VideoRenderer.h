// The video renderer (class ids of the video mixing renderers 7 and 9 and
// of the legacy video renderer): takes uncompressed video in a
// VIDEOINFOHEADER, turns each frame into RGB32 with libswscale and paints
// it into its video window at the frame's time on the graph's clock.
// IVideoWindow keeps the settings and hands them to the window on the UI
// thread; IBasicVideo copies the frame shown.
#pragma once

#include "platform/dshow/BaseRenderer.h"
#include "platform/filters/VideoWindow.h"

#include <memory>
#include <mutex>

struct SwsContext;

namespace filters {

// Registers the renderer under its three class ids with the class registry.
void RegisterVideoRenderer();

} // namespace filters

class CVideoRenderer : public CBaseRenderer, public IVideoWindow, public IBasicVideo {
public:
    CVideoRenderer(REFCLSID clsid, IUnknown* outer);
    ~CVideoRenderer() override;
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT DoRenderSample(IMediaSample* sample) override;
    // Stop returns once no frame is being converted, so the connection
    // can go while the stream still arrives.
    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME start) override;

    HRESULT put_Caption(const WCHAR* caption) override;
    HRESULT get_Caption(WCHAR** caption) override;
    // Only WS_CHILD and WS_VISIBLE have an effect.
    HRESULT put_WindowStyle(LONG style) override;
    HRESULT get_WindowStyle(LONG* style) override;
    HRESULT put_Visible(LONG visible) override;
    HRESULT get_Visible(LONG* visible) override;
    HRESULT put_Owner(OAHWND owner) override;
    HRESULT get_Owner(OAHWND* owner) override;
    HRESULT put_MessageDrain(OAHWND drain) override;
    HRESULT get_MessageDrain(OAHWND* drain) override;
    HRESULT get_FullScreenMode(LONG* mode) override;
    HRESULT put_FullScreenMode(LONG mode) override;
    HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) override;
    HRESULT GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) override;

    HRESULT GetVideoSize(LONG* width, LONG* height) override;
    HRESULT GetCurrentImage(LONG* bufferSize, LONG* dib) override;

private:
    template <class Change>
    HRESULT ChangeSettings(Change change);
    template <class Read>
    HRESULT ReadSettings(Read read);
    bool Convert(const BYTE* data, LONG length, VideoFrame& frame);

    std::mutex m_settingsMutex;
    VideoWindowSettings m_settings;
    std::shared_ptr<CVideoWindow> m_window;
    void SetStreaming(bool on);

    std::mutex m_renderMutex;
    bool m_streaming = false;
    SwsContext* m_scaler = nullptr;
};
