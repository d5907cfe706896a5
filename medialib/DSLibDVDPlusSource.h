// Plays a DVD title: the DVD source filter, the MPEG video decoder and an
// audio decoder chosen for the first audio stream. The DVD source filter's
// own outputs (video, every audio stream, up to 33 sub-pictures) are the
// source pin list, through which audio streams and sub-pictures are listed
// and switched; after the DVD source filter changed its streams (a new
// title or chapter) the chain is rebuilt.
#pragma once

#include "medialib/DSLibDiscSource.h"
#include "medialib/DSLibOutsideFilters.h"

// {78138C83-EF46-4A40-A8F5-5D280D0F3E80}
constexpr IID IID_IOldEncoderDVDControl = {0x78138C83, 0xEF46, 0x4A40, {0xA8, 0xF5, 0x5D, 0x28, 0x0D, 0x0F, 0x3E, 0x80}};
struct IOldEncoderDVDControl : IUnknown {
    // SelectTitle(value).
    virtual HRESULT CallControl4(int value) = 0;
    // SelectChapter(the selected title, value).
    virtual HRESULT CallControl3And5(int value) = 0;
    virtual HRESULT RebuildChain() = 0;
};

class CDLibDVDPlusSource : public CDSLibDiscSource, public IOldEncoderDVDControl {
public:
    // At most this many sub-picture outputs are listed.
    static constexpr int kMaxSubpictures = 33;

    CDLibDVDPlusSource(IUnknown* outer, const char* name, CDSLibGraph* graph);
    ~CDLibDVDPlusSource() override;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    HRESULT QueryInterface(REFIID iid, void** out) override { return GetOwner()->QueryInterface(iid, out); }
    ULONG AddRef() override { return GetOwner()->AddRef(); }
    ULONG Release() override { return GetOwner()->Release(); }

    // E_POINTER for a null path, E_ACCESSDENIED once opened; loads the DVD
    // folder's IFO that the classification names.
    HRESULT Open(const WCHAR* path, int reserved) override;
    // The chain again after the DVD source filter's Apply.
    HRESULT Rebuild() override;
    HRESULT RebuildQuietly() { return Rebuild(); }

    // IOldEncoderDVDControl.
    HRESULT CallControl4(int value) override;
    HRESULT CallControl3And5(int value) override;
    HRESULT RebuildChain() override { return Rebuild(); }

    // ISourceStreamSelector over the source pin list. A negative index is
    // E_INVALIDARG; a switch stops the graph first and keeps the renderer
    // downstream of the audio decoder.
    HRESULT GetAudioTrackCount(int* count) override;
    HRESULT GetAudioTrackInfo(int index, bool* selected, void* info) override;
    HRESULT SelectAudioTrack(int index, int reserved) override;
    HRESULT SelectAudioTrackById(int id, int reserved) override;
    HRESULT GetSubpictureCount(int* count) override;
    HRESULT GetSubpictureInfo(int index, bool* selected, void* info) override;
    HRESULT SelectSubpicture(int index, int reserved) override;
    HRESULT SelectSubpictureById(int id, int reserved) override;

private:
    HRESULT Load(const WCHAR* loadPath);
    // The source pin list from the DVD source filter's outputs, the output
    // list from the decoders'.
    HRESULT FillPinLists(IPin* video, IPin* audio);
    HRESULT FillOutputList();
    // A decoder for the audio pin, added, set up and connected by the graph.
    HRESULT AddAudioDecoder(IPin* audio);
    HRESULT ReconnectAudioDecoder(IPin* audio);
    HRESULT SwitchAudioChain();
    HRESULT ShowSubpicture(int index);
    // The index-th source-list entry of the kind (kStreamAudio, kStreamSubpicture); null past the end.
    IPin* EntryOf(int kind, int index);
    void EnableOnly(int kind, int index);
    // The stream description of the entry: a DvdAudioStreamInfo for audio, else a DvdSubpictureInfo.
    HRESULT Describe(int kind, int index, void* info);
    // The first entry of the kind whose description carries the stream id; -1 when none does.
    int FindById(int kind, int id);
    HRESULT CountEntries(int kind, int* count);
    HRESULT EntryInfo(int kind, int index, bool* selected, void* info);
    HRESULT StopGraph();
    // Under the lock, with the DVD source filter (else E_POINTER) and the graph stopped.
    template <class Call>
    HRESULT WithGraphStopped(Call call);
    void DropAudioDecoder();

    ComPtr<IBaseFilter> m_videoDecoder;
    ComPtr<IBaseFilter> m_audioDecoder;
    ComPtr<IPin> m_videoOutput;
    ComPtr<IPin> m_audioOutput;
    CLSID m_videoDecoderClsid = CLSID_VxMpegVideoDecoder;
};
