// The audio end of a player's graph: chooses the audio renderer (the
// DirectSound class id, else the waveOut one), connects it, sets volume and
// balance, can make it the graph's clock, and takes it out of the graph and
// puts it back with its volume and balance.
#pragma once

#include "medialib/DSLibRendererHolder.h"
#include "platform/dshow/MediaType.h"

// {33294A2A-8EEC-46C1-BF75-ED723F507611}
constexpr IID IID_IDSLibBaseAudioRenderer = {0x33294a2a, 0x8eec, 0x46c1, {0xbf, 0x75, 0xed, 0x72, 0x3f, 0x50, 0x76, 0x11}};

// Through the graph's IBasicAudio: E_POINTER for a null out, E_FAIL when
// the graph has none.
struct IDSLibBaseAudioRenderer : IUnknown {
    virtual HRESULT GetVolume(LONG* volume) = 0;
    virtual HRESULT SetVolume(LONG volume) = 0;
    virtual HRESULT GetBalance(LONG* balance) = 0;
    virtual HRESULT SetBalance(LONG balance) = 0;
};

class CDSLibBaseAudioRenderer : public CDSLibRendererHolder, public IDSLibBaseAudioRenderer {
public:
    CDSLibBaseAudioRenderer(IUnknown* outer, const char* name, CDSLibBaseManager* manager, void* ownerData);
    ~CDSLibBaseAudioRenderer() override;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    HRESULT QueryInterface(REFIID iid, void** out) override { return GetOwner()->QueryInterface(iid, out); }
    ULONG AddRef() override { return GetOwner()->AddRef(); }
    ULONG Release() override { return GetOwner()->Release(); }

    // Creates the renderer when there is none (named "AudioRnd") and puts
    // it back into the graph when it left it.
    virtual HRESULT CreateRenderer();
    // The pin already connected to the renderer is only reconnected.
    virtual HRESULT ConnectAudio(IPin* upstream);
    virtual HRESULT HasRenderer();
    virtual HRESULT UseAsClock();
    // 1 without a renderer.
    virtual HRESULT RemoveRenderer();
    // Out of the graph and released, keeping the upstream pin, volume and
    // balance for ReattachRenderer; 1 when there is nothing to detach.
    virtual HRESULT DetachRenderer();
    // 1 without a kept pin.
    virtual HRESULT ReattachRenderer();
    virtual HRESULT ReconnectWithType(const AM_MEDIA_TYPE* mt);

    HRESULT GetVolume(LONG* volume) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT GetBalance(LONG* balance) override;
    HRESULT SetBalance(LONG balance) override;

    // The class id the renderer was created under.
    CLSID GetRendererClsid() const { return m_clsid; }

private:
    void OnDisconnecting() override { SaveLevels(); }
    void OnConnectedAgain() override { RestoreLevels(); }
    void SaveLevels();
    void RestoreLevels();
    template <class Call>
    HRESULT WithAudio(Call call);

    void* m_ownerData;
    LONG m_savedVolume = 0;
    LONG m_savedBalance = 0;
};
