/*
 * Forwards the graph's video window and picture calls to a filter inside it. Each method wraps a
 * single interface call in a lambda and gives it to FirstWith with the interface ID to look for.
 * The arguments pass through unchecked, and what FirstWith returns goes straight back to the
 * caller. Nothing is cached here, so a caption or position set earlier is read back from the
 * filter, not from the graph.
 */
#include "platform/dshow/FilterGraph.h"

// ---- IVideoWindow and IBasicVideo: passed to the first filter that has them

HRESULT CFilterGraph::put_Caption(const WCHAR* caption)
{
    // The lambda captures the parameters by reference, so it is valid only until this method
    // returns and must not be stored for later. The same holds for the other forwarders.
    return FirstWith<IVideoWindow>(IID_IVideoWindow, [&](IVideoWindow* v) { return v->put_Caption(caption); });
}

HRESULT CFilterGraph::get_Caption(WCHAR** caption)
{
    return FirstWith<IVideoWindow>(IID_IVideoWindow, [&](IVideoWindow* v) { return v->get_Caption(caption); });
}

HRESULT CFilterGraph::put_WindowStyle(LONG style)
{
    return FirstWith<IVideoWindow>(IID_IVideoWindow, [&](IVideoWindow* v) { return v->put_WindowStyle(style); });
}

HRESULT CFilterGraph::get_WindowStyle(LONG* style)
{
    return FirstWith<IVideoWindow>(IID_IVideoWindow, [&](IVideoWindow* v) { return v->get_WindowStyle(style); });
}

HRESULT CFilterGraph::put_Visible(LONG visible)
{
    return FirstWith<IVideoWindow>(IID_IVideoWindow, [&](IVideoWindow* v) { return v->put_Visible(visible); });
}

HRESULT CFilterGraph::get_Visible(LONG* visible)
{
    return FirstWith<IVideoWindow>(IID_IVideoWindow, [&](IVideoWindow* v) { return v->get_Visible(visible); });
}

HRESULT CFilterGraph::put_Owner(OAHWND owner)
{
    return FirstWith<IVideoWindow>(IID_IVideoWindow, [&](IVideoWindow* v) { return v->put_Owner(owner); });
}

HRESULT CFilterGraph::get_Owner(OAHWND* owner)
{
    return FirstWith<IVideoWindow>(IID_IVideoWindow, [&](IVideoWindow* v) { return v->get_Owner(owner); });
}

HRESULT CFilterGraph::put_MessageDrain(OAHWND drain)
{
    return FirstWith<IVideoWindow>(IID_IVideoWindow, [&](IVideoWindow* v) { return v->put_MessageDrain(drain); });
}

HRESULT CFilterGraph::get_MessageDrain(OAHWND* drain)
{
    return FirstWith<IVideoWindow>(IID_IVideoWindow, [&](IVideoWindow* v) { return v->get_MessageDrain(drain); });
}

HRESULT CFilterGraph::get_FullScreenMode(LONG* mode)
{
    return FirstWith<IVideoWindow>(IID_IVideoWindow, [&](IVideoWindow* v) { return v->get_FullScreenMode(mode); });
}

HRESULT CFilterGraph::put_FullScreenMode(LONG mode)
{
    return FirstWith<IVideoWindow>(IID_IVideoWindow, [&](IVideoWindow* v) { return v->put_FullScreenMode(mode); });
}

HRESULT CFilterGraph::SetWindowPosition(LONG left, LONG top, LONG width, LONG height)
{
    return FirstWith<IVideoWindow>(IID_IVideoWindow, [&](IVideoWindow* v) { return v->SetWindowPosition(left, top, width, height); });
}

HRESULT CFilterGraph::GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height)
{
    return FirstWith<IVideoWindow>(IID_IVideoWindow, [&](IVideoWindow* v) { return v->GetWindowPosition(left, top, width, height); });
}

// The size comes from IBasicVideo, which is looked up separately from IVideoWindow, so the filter
// that answers need not be the one that owns the window.
HRESULT CFilterGraph::GetVideoSize(LONG* width, LONG* height)
{
    return FirstWith<IBasicVideo>(IID_IBasicVideo, [&](IBasicVideo* v) { return v->GetVideoSize(width, height); });
}

HRESULT CFilterGraph::GetCurrentImage(LONG* bufferSize, LONG* dib)
{
    // Both pointers go on as given. DirectShow callers pass a null dib first to learn the needed
    // size through bufferSize, then call again with a buffer.
    return FirstWith<IBasicVideo>(IID_IBasicVideo, [&](IBasicVideo* v) { return v->GetCurrentImage(bufferSize, dib); });
}
