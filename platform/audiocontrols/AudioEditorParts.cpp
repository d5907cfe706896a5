/*
 * Implements the COM interfaces through which a host sets the editor's look, effects and output
 * settings and reads its format and length. The parts hold no document state: each method checks
 * its arguments, then reads or changes the owning control through m_owner. A change to the look is
 * written into Look() and followed by LookChanged(), while an effect travels as a callable that
 * the control's Effect() takes. Reference counting goes to the owner too.
 */
#include "platform/audiocontrols/AudioEditorParts.h"

#include "platform/audiocontrols/AudioEditorControl.h"
#include "platform/com/HandOut.h"

#include <algorithm>
#include <limits>

template <class Interface>
HRESULT CEditorPart<Interface>::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // A part answers only for its own interface; the query is not passed on, so asking a part for
    // another part's interface gives E_NOINTERFACE.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == m_iid)
        return GetInterface(static_cast<Interface*>(this), out);
    return E_NOINTERFACE;
}

template <class Interface>
ULONG CEditorPart<Interface>::AddRef()
{
    return m_owner.AddRef();
}

template <class Interface>
ULONG CEditorPart<Interface>::Release()
{
    return m_owner.Release();
}

// The template's member bodies are in this source file, so each interface used by a part needs its
// instantiation here; without it, other sources that create the part could not link.
template class CEditorPart<IAudioEditorDisplay>;
template class CEditorPart<IAudioEditorColours>;
template class CEditorPart<IAudioEditorFormat>;
template class CEditorPart<IAudioEditorEffects>;
template class CEditorPart<IAudioEditorLength>;
template class CEditorPart<IAudioEditorOutputFormat>;

HRESULT CEditorDisplay::put_ChannelView(LONG mode)
{
    // 1 mixes the channels into one lane, 2 draws a lane for each.
    if (mode != 1 && mode != 2)
        return E_INVALIDARG;
    m_owner.Look().channelView = int(mode);
    m_owner.LookChanged();
    return S_OK;
}

HRESULT CEditorColours::Set(COLORREF EditorLook::*member, LONG colour)
{
    // A COLORREF keeps its colour in the low 24 bits, so the top byte is dropped: 0x12FCE6B3 is
    // stored as 0xFCE6B3.
    m_owner.Look().*member = COLORREF(colour) & 0xFFFFFF;
    m_owner.LookChanged();
    return S_OK;
}

HRESULT CEditorColours::put_SelectionEdgeColor(LONG colour)
{
    return Set(&EditorLook::selectionEdge, colour);
}

HRESULT CEditorColours::put_LineColor(LONG colour)
{
    return Set(&EditorLook::lines, colour);
}

HRESULT CEditorColours::put_WaveColor(LONG colour)
{
    return Set(&EditorLook::wave, colour);
}

HRESULT CEditorColours::put_BackColor(LONG colour)
{
    return Set(&EditorLook::back, colour);
}

HRESULT CEditorColours::put_RulerColor(LONG colour)
{
    return Set(&EditorLook::ruler, colour);
}

HRESULT CEditorColours::put_SelectionColor(LONG colour)
{
    return Set(&EditorLook::selection, colour);
}

HRESULT CEditorFormat::get_Name(WCHAR** name)
{
    return HandOutText(m_owner.FormatName(), name);
}

HRESULT CEditorEffects::Silence()
{
    // The edit is handed over as a callable, and whatever Effect returns goes back to the caller.
    return m_owner.Effect([](AudioDocument& d) { return d.Silence(); });
}

HRESULT CEditorEffects::Revert()
{
    return m_owner.Effect([](AudioDocument& d) { return d.Revert(); });
}

HRESULT CEditorEffects::Invert()
{
    return m_owner.Effect([](AudioDocument& d) { return d.Invert(); });
}

HRESULT CEditorEffects::Amplify(float percent)
{
    // Zero is accepted and there is no upper limit here, unlike in Normalise.
    if (percent < 0)
        return E_INVALIDARG;
    return m_owner.Effect([percent](AudioDocument& d) { return d.Amplify(percent); });
}

HRESULT CEditorEffects::Fade(float fromPercent, float toPercent)
{
    if (fromPercent < 0 || toPercent < 0)
        return E_INVALIDARG;
    return m_owner.Effect([=](AudioDocument& d) { return d.Fade(fromPercent, toPercent); });
}

HRESULT CEditorEffects::Normalise(float percent, LONG mode)
{
    // 1 is the only mode accepted, which is why it is not passed on to the document.
    if (percent <= 0 || percent > 100 || mode != 1)
        return E_INVALIDARG;
    return m_owner.Effect([percent](AudioDocument& d) { return d.Normalise(percent); });
}

HRESULT CEditorLength::SamplesToMilliseconds(LONG samples, LONG* milliseconds)
{
    // The count is divided by the rate alone, so it means frames: 22050 at 44100 Hz gives 22050000
    // / 44100 = 500 ms. The product is formed in 64 bits, as a LONG would overflow beyond about
    // 2.1 million samples.
    if (!milliseconds)
        return E_POINTER;
    *milliseconds = LONG(int64_t(samples) * 1000 / m_owner.Document().Rate());
    return S_OK;
}

HRESULT CEditorLength::get_Samples(LONG* frames)
{
    if (!frames)
        return E_POINTER;
    // A document past what a LONG counts (13 hours at 44.1 kHz) reads as the largest, never as a negative length.
    *frames = LONG(std::min<std::size_t>(m_owner.Document().Frames(), std::numeric_limits<LONG>::max()));
    return S_OK;
}

HRESULT CEditorOutputFormat::SetPcm(LONG rate, LONG channels, LONG bits)
{
    // One value out of range refuses the whole call and leaves the earlier settings in place.
    if (rate < 1000 || rate > 192000 || channels < 1 || channels > 2 || (bits != 8 && bits != 16))
        return E_INVALIDARG;
    m_owner.OutputSettings().pcm = {int(rate), int(channels), int(bits)};
    return S_OK;
}

HRESULT CEditorOutputFormat::put_WmaQuality(LONG kbits)
{
    if (kbits <= 0)
        return E_INVALIDARG;
    m_owner.OutputSettings().wmaKbits = int(kbits);
    return S_OK;
}
