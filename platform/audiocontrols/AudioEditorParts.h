// The editor control's sub-objects (display, colours, format, effects,
// length, output format): faces of the control, counted with it, each
// handing its calls to the control.
#pragma once

#include "platform/audiocontrols/AudioEditor2.h"
#include "platform/audiocontrols/AudioEditorView.h"
#include "platform/com/DispatchObject.h"

// A forward declaration is enough, because this header only keeps references to the control; the
// calls on it are compiled in the source file.
class CAudioEditor2;

// What every sub-object shares: its interface and the control's count.
template <class Interface>
class CEditorPart : public CEmptyDispatch<Interface> {
public:
    // The owner is held by plain reference and must outlive the part. The iid is the one interface
    // QueryInterface answers to besides IUnknown and IDispatch.
    CEditorPart(CAudioEditor2& owner, REFIID iid) : m_owner(owner), m_iid(iid) {}
    HRESULT QueryInterface(REFIID iid, void** out) override;
    // A part has no count of its own: both calls change the control's count, so a client holding a
    // part holds the control.
    ULONG AddRef() override;
    ULONG Release() override;
    // The part with a reference for the caller.
    template <class Out>
    HRESULT HandOut(Out** out)
    {
        if (!out)
            return E_POINTER;
        *out = this;
        // Counted on the control, where the caller's later Release on the part takes it off again.
        AddRef();
        return S_OK;
    }

protected:
    CAudioEditor2& m_owner;

private:
    // Passed in by each derived class, so that one QueryInterface body serves all the parts.
    IID m_iid;
};

// Sets EditorLook::channelView, from which AudioEditorView::Draw chooses its lanes.
class CEditorDisplay final : public CEditorPart<IAudioEditorDisplay> {
public:
    explicit CEditorDisplay(CAudioEditor2& owner) : CEditorPart(owner, IID_IAudioEditorDisplay) {}
    HRESULT put_ChannelView(LONG mode) override;
};

// Each setter names one field of EditorLook and leaves masking, storing and notifying to Set.
class CEditorColours final : public CEditorPart<IAudioEditorColours> {
public:
    explicit CEditorColours(CAudioEditor2& owner) : CEditorPart(owner, IID_IAudioEditorColours) {}
    HRESULT put_SelectionEdgeColor(LONG colour) override;
    HRESULT put_WaveColor(LONG colour) override;
    HRESULT put_SelectionColor(LONG colour) override;
    HRESULT put_BackColor(LONG colour) override;
    HRESULT put_LineColor(LONG colour) override;
    HRESULT put_RulerColor(LONG colour) override;

private:
    HRESULT Set(COLORREF EditorLook::*member, LONG colour);
};

class CEditorFormat final : public CEditorPart<IAudioEditorFormat> {
public:
    explicit CEditorFormat(CAudioEditor2& owner) : CEditorPart(owner, IID_IAudioEditorFormat) {}
    HRESULT get_Name(WCHAR** name) override;
};

// Percentages are checked before the control is asked to run anything, so a refused call leaves
// the document as it was.
class CEditorEffects final : public CEditorPart<IAudioEditorEffects> {
public:
    explicit CEditorEffects(CAudioEditor2& owner) : CEditorPart(owner, IID_IAudioEditorEffects) {}
    HRESULT Silence() override;
    HRESULT Revert() override;
    HRESULT Invert() override;
    HRESULT Amplify(float percent) override;
    HRESULT Fade(float fromPercent, float toPercent) override;
    HRESULT Normalise(float percent, LONG mode) override;
};

// Both answers come from the document as it is at the time of the call; nothing is cached here.
class CEditorLength final : public CEditorPart<IAudioEditorLength> {
public:
    explicit CEditorLength(CAudioEditor2& owner) : CEditorPart(owner, IID_IAudioEditorLength) {}
    HRESULT SamplesToMilliseconds(LONG samples, LONG* milliseconds) override;
    HRESULT get_Samples(LONG* frames) override;
};

// Both setters only fill in the control's OutputSettings; the document itself is not converted.
class CEditorOutputFormat final : public CEditorPart<IAudioEditorOutputFormat> {
public:
    explicit CEditorOutputFormat(CAudioEditor2& owner) : CEditorPart(owner, IID_IAudioEditorOutputFormat) {}
    HRESULT SetPcm(LONG rate, LONG channels, LONG bits) override;
    HRESULT put_WmaQuality(LONG kbits) override;
};
