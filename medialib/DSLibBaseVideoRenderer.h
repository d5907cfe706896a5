// The video end of a player's graph: chooses the video renderer (video
// mixing renderer 7, then 9, then the legacy renderer), connects it, places
// its window inside the player's window, switches full screen, takes
// snapshots, and takes the renderer out of the graph and puts it back.
#pragma once

#include "medialib/DSLibRendererHolder.h"
#include "platform/dshow/MediaType.h"
#include "platform/ui/Window.h"

// {2732BAAD-B1A7-4A3C-B46F-3E9B2D6408E5}
constexpr IID IID_IDSLibBaseVideoRenderer = {0x2732baad, 0xb1a7, 0x4a3c, {0xb4, 0x6f, 0x3e, 0x9b, 0x2d, 0x64, 0x08, 0xe5}};

struct IDSLibBaseVideoRenderer : IUnknown {
    // S_OK, or 1 without a renderer; E_POINTER for a null out.
    virtual HRESULT GetRendererClsid(CLSID* clsid) = 0;
    // Style 0 means WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN; each call gives the window
    // a fresh caption.
    virtual HRESULT SetVideoWindow(HWND owner, LONG style, LONG left, LONG top, LONG width, LONG height) = 0;
    // On while already full screen: 1. Without a drain, the one of the
    // last full-screen switch (E_HANDLE when there is none).
    virtual HRESULT SetFullScreen(BOOL on, HWND drain) = 0;
    virtual HRESULT IsFullScreen(BOOL* on) = 0;
    // The owner's child window with the caption; E_FAIL when none.
    virtual HRESULT GetVideoWindowHandle(HWND* window) = 0;
    // The frame shown as a packed DIB (IBasicVideo::GetCurrentImage).
    virtual HRESULT GetCurrentImage(LONG* size, LONG* buffer) = 0;
};

class CDSLibBaseVideoRenderer : public CDSLibRendererHolder, public IDSLibBaseVideoRenderer {
public:
    static constexpr LONG kDefaultStyle = 0x44000000; // WS_CHILD | WS_CLIPSIBLINGS

    CDSLibBaseVideoRenderer(IUnknown* outer, const char* name, CDSLibBaseManager* manager);
    ~CDSLibBaseVideoRenderer() override;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    HRESULT QueryInterface(REFIID iid, void** out) override { return GetOwner()->QueryInterface(iid, out); }
    ULONG AddRef() override { return GetOwner()->AddRef(); }
    ULONG Release() override { return GetOwner()->Release(); }

    virtual HRESULT CreateRenderer();
    // With a type, a direct connection first; without one (or when that
    // fails) the intelligent connection. A filter the graph put between
    // the pin and the renderer is kept and leaves with the renderer.
    virtual HRESULT ConnectVideo(IPin* upstream, const AM_MEDIA_TYPE* mt);
    virtual HRESULT RemoveRenderer();
    virtual HRESULT DetachRenderer();
    virtual HRESULT ReattachRenderer();
    virtual HRESULT ApplyWindowSettings();
    virtual HRESULT ReconnectRenderer();

    HRESULT GetRendererClsid(CLSID* clsid) override;
    HRESULT SetVideoWindow(HWND owner, LONG style, LONG left, LONG top, LONG width, LONG height) override;
    HRESULT SetFullScreen(BOOL on, HWND drain) override;
    HRESULT IsFullScreen(BOOL* on) override;
    HRESULT GetVideoWindowHandle(HWND* window) override;
    HRESULT GetCurrentImage(LONG* size, LONG* buffer) override;

    // The filter the intelligent connection inserted, or null.
    IBaseFilter* GetInsertedFilter() const { return m_inserted.Get(); }

private:
    bool CanDisconnect() const override { return Graph() && m_renderer; }
    void OnConnectedAgain() override { ApplyWindowSettings(); }
    HRESULT ApplyWindow();
    // Hides the window and takes it from its owner.
    void ReleaseWindow();
    void RemoveInserted(bool release);
    // The filter between the renderer and the pin it was connected to.
    void NoteInserted(IPin* upstream);

    HWND m_owner = nullptr;
    LONG m_style = kDefaultStyle;
    LONG m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    ComPtr<IBaseFilter> m_inserted;
    OAHWND m_savedDrain = 0;
    bool m_drainSaved = false;
    OAHWND m_fullScreenDrain = 0;
    std::string m_caption;
    bool m_windowShown = false;
};
