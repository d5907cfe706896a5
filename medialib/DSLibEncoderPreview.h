// What an encoder shows and plays of what it converts: a video and an
// audio renderer on the encoder's graph, connected straight to a source's
// pins (preview mode) or, while encoding, through a video tee put between
// the source and the encoder (encoder mode).
#pragma once

#include "medialib/DSLibBaseAudioRenderer.h"
#include "medialib/DSLibBaseObject.h"
#include "medialib/DSLibBaseVideoRenderer.h"
#include "medialib/DSLibCnManager.h"
#include "medialib/DSLibFilterSet.h"
#include "platform/filters/VxStreamSplitter.h"

#include <functional>
#include <memory>

// {9FBB944B-B4E8-40E3-A4CD-D85D627AFB2E}
constexpr IID IID_IDSLibPreviewContols = {0x9FBB944B, 0xB4E8, 0x40E3, {0xA4, 0xCD, 0xD8, 0x5D, 0x62, 0x7A, 0xFB, 0x2E}};
// The tee: the filter table's stream splitter.
constexpr CLSID CLSID_DSLibVideoTee = CLSID_VxStreamSplitter;

struct IDSLibPreviewContols : IUnknown {
    virtual HRESULT GetValue(LONGLONG* value) = 0;
    // 1 for a non-null argument, else E_POINTER.
    virtual HRESULT CheckArgument(const void* argument) = 0;
    // 1 for a null pointer.
    virtual HRESULT GetFlag(BOOL* flag) = 0;
    virtual HRESULT Reserved() = 0; // 0
    // 1 without a video renderer.
    virtual HRESULT GetStreamIndex(LONG* index) = 0;
};

class CDSLibEncoderPreview;

// The encoder that owns a preview: the pins of its source.
struct IDSLibPreviewOwner {
    // No reference added; null without a source.
    virtual IDSLibCnManager* GetSourcePins() = 0;
    virtual ~IDSLibPreviewOwner() = default;
};

class CDSLibEncoderPreview : public CDSLibBaseObject, public CDSLibCnManager, public IDSLibPreviewContols {
public:
    static constexpr std::size_t kFirstRecordSize = 24;
    static constexpr std::size_t kSecondRecordSize = 40;

    // Mode 0 preview, 1 encoder.
    CDSLibEncoderPreview(HRESULT* hr, CDSLibBaseManager* graph, IDSLibPreviewOwner* owner, LONG mode);
    ~CDSLibEncoderPreview() override;

    // The video renderer's and the audio renderer's interfaces go to them
    // (E_FAIL while either is missing); its own; IUnknown; else E_NOINTERFACE.
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    HRESULT QueryInterface(REFIID iid, void** out) override { return GetOwner()->QueryInterface(iid, out); }
    ULONG AddRef() override { return GetOwner()->AddRef(); }
    ULONG Release() override { return GetOwner()->Release(); }

    // The video renderer's window settings again; 1 without one.
    virtual HRESULT ApplyWindowSettings();
    // S_FALSE when unchanged; otherwise disconnects first.
    virtual HRESULT SetMode(LONG mode);
    virtual HRESULT GetConnectionManager(IDSLibCnManager** manager);
    // Mode 0: the first video pin and the audio pin of the stream index to
    // the renderers (E_INVALIDARG without a video pin); mode 1 through the
    // tee; another mode E_FAIL.
    virtual HRESULT Connect(IDSLibCnManager* pins, LONG streamIndex);
    virtual HRESULT Disconnect();
    // A null record is zeroed.
    virtual HRESULT SetRecords(const BYTE* first, const BYTE* second);
    virtual HRESULT GetRecords(BYTE* first, BYTE* second);
    // The audio renderer's HasRenderer; 1 without a video renderer.
    virtual HRESULT HasAudioRenderer();
    // With state 2 the preview disconnects; without a state both renderers
    // are disconnected, keeping their pins. 1 without a video renderer,
    // S_OK for another state.
    virtual HRESULT Suspend(const LONG* state);
    // With state 2 the owner's source is connected again; without a state
    // both renderers are connected again to their kept pins.
    virtual HRESULT Resume(const LONG* state);
    virtual HRESULT ReconnectVideo();

    HRESULT GetValue(LONGLONG* value) override;
    HRESULT CheckArgument(const void* argument) override { return argument ? 1 : E_POINTER; }
    HRESULT GetFlag(BOOL* flag) override;
    HRESULT Reserved() override { return 0; }
    HRESULT GetStreamIndex(LONG* index) override;

    LONG GetMode() const { return m_mode; }

private:
    HRESULT ConnectPreviewMode(IDSLibCnManager* pins, LONG streamIndex);
    HRESULT ConnectEncoderMode(IDSLibCnManager* pins, LONG streamIndex);
    // Puts a new tee between the stream's pin and what it was connected to
    // (its first output), and gives a further output to the renderer.
    HRESULT InsertTee(IPin* stream, ComPtr<IBaseFilter>& tee, const WCHAR* name,
                      const std::function<HRESULT(IPin*)>& connectRenderer);
    HRESULT ConnectAudioStream(IDSLibCnManager* pins, LONG streamIndex);
    void RemoveTee();

    CCriticalSection m_lock;
    CDSLibBaseManager* m_graph;
    IDSLibPreviewOwner* m_owner;
    LONG m_mode;
    std::unique_ptr<CDSLibBaseVideoRenderer> m_video;
    std::unique_ptr<CDSLibBaseAudioRenderer> m_audio;
    std::unique_ptr<CDSLibFilterSet> m_added;
    ComPtr<IBaseFilter> m_tee;
    BYTE m_first[kFirstRecordSize] = {};
    BYTE m_second[kSecondRecordSize] = {};
    LONGLONG m_value = 20;
    LONG m_streamIndex = -1;
    BOOL m_flag = FALSE;
};
