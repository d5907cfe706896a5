// What the audio and video renderer holders share: the graph manager they
// work on, their lock, the renderer filter with its name in the graph, the
// class ids it may be created under, and the two kept upstream pins (one
// for each detach-and-reattach pair).
#pragma once

#include "medialib/DSLibBaseObject.h"
#include "medialib/DSLibGraph.h"
#include "platform/com/ComPtr.h"

#include <vector>

class CDSLibRendererHolder : public CDSLibBaseObject {
public:
    CDSLibRendererHolder(IUnknown* outer, const char* name, CDSLibBaseManager* manager, const WCHAR* rendererName,
                         std::vector<CLSID> choices);

    // Every filter upstream of the renderer leaves the graph; the renderer
    // stays. E_FAIL without graph or renderer.
    virtual HRESULT RemoveChain();
    // Like a detach, but the renderer is kept for ConnectRendererAgain; 1
    // when there is nothing to disconnect.
    virtual HRESULT DisconnectRenderer();
    virtual HRESULT ConnectRendererAgain();

protected:
    // Whether there is a renderer to disconnect. Lock held.
    virtual bool CanDisconnect() const { return RendererInGraph(); }
    // What a holder keeps over a disconnect, and gives the renderer back
    // once it is connected again. Lock held.
    virtual void OnDisconnecting() {}
    virtual void OnConnectedAgain() {}
    // Null without a manager or graph.
    IFilterGraph2* Graph() const;
    // The interface of the holder (under the lock), else the base's.
    HRESULT AnswerInterface(REFIID iid, void** out, REFIID own, IUnknown* face);
    // Without a renderer: the first of the choices that can be created
    // (its class id noted; GUID_NULL and the last failure when none),
    // added under the renderer name; then back into the graph when it left.
    // Lock held. S_FALSE when the renderer is new.
    HRESULT CreateRendererLocked();
    // The renderer leaves the graph and is released, the kept pins are
    // dropped; E_NOINTERFACE without graph, 1 without renderer. Lock held.
    HRESULT RemoveRendererLocked();
    // Before a connection of upstream: the kept pins are forgotten and a
    // renderer made (CreateRendererLocked); input is its input pin. E_POINTER
    // without graph or pin, E_FAIL without input; S_FALSE when the renderer
    // is new. Lock held.
    HRESULT PrepareConnectLocked(IPin* upstream, ComPtr<IPin>& input);
    // Adds the renderer under its name and connects the pin to its input.
    HRESULT AddAndConnect(IPin* upstream);
    // The renderer leaves the graph and is released, with the pin.
    void DropRendererAndPin(ComPtr<IPin>& pin);
    // A renderer out of the graph with an unconnected input goes back in,
    // connected to the kept pin (the pin stays for the caller): S_OK; 1
    // when there is nothing to put back; a failed connection drops both.
    HRESULT ConnectKeptPin(ComPtr<IPin>& pin);
    // Keeps the pin connected to the renderer in m_disconnectedPin,
    // disconnects both and takes the renderer out (released when that fails).
    void DisconnectKeepingPin();
    bool RendererInGraph() const;

    static ComPtr<IPin> InputOf(IBaseFilter* filter);
    // The pin connected to the filter's input pin 0, or null.
    static ComPtr<IPin> UpstreamOf(IBaseFilter* filter);

    CDSLibBaseManager* m_manager;
    CCriticalSection m_lock;
    ComPtr<IBaseFilter> m_renderer;
    CLSID m_clsid = GUID_NULL;
    ComPtr<IPin> m_keptPin;
    ComPtr<IPin> m_disconnectedPin;

private:
    const WCHAR* m_rendererName;
    std::vector<CLSID> m_choices;
};
