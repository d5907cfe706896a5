// The common base of the library's sources: given a path, a source builds
// in its owner's graph the chain of filters that turns it into decoded
// output pins. The base classifies the path, keeps the media information
// record and the content texts, answers the stream-information and content
// interfaces, keeps the output pin list and the source pin list, and
// remembers every filter the source added so that the next Open and the
// source's destruction take exactly those out again.
#pragma once

#include "medialib/DSLibBaseObject.h"
#include "medialib/DSLibCnManager.h"
#include "medialib/DSLibFilterSet.h"
#include "medialib/DSLibSourceMediaInfo.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/MediaContent.h"
#include "platform/dshow/StreamSelect.h"
#include "platform/win/Sync.h"

class CDSLibGraph;

// {44AD9BBD-3E8B-40B7-BF56-7FDACC2158E4}: the content getters, answered as IAMMediaContent's.
constexpr IID IID_IDSLibAMMediaContent = {0x44AD9BBD, 0x3E8B, 0x40B7, {0xBF, 0x56, 0x7F, 0xDA, 0xCC, 0x21, 0x58, 0xE4}};
struct IDSLibAMMediaContent : IUnknown {
    virtual HRESULT get_AuthorName(BSTR* text) = 0;
    virtual HRESULT get_Title(BSTR* text) = 0;
    virtual HRESULT get_Rating(BSTR* text) = 0;
    virtual HRESULT get_Description(BSTR* text) = 0;
    virtual HRESULT get_Copyright(BSTR* text) = 0;
    virtual HRESULT get_BaseURL(BSTR* text) = 0;
    virtual HRESULT get_LogoURL(BSTR* text) = 0;
    virtual HRESULT get_LogoIconURL(BSTR* text) = 0;
    virtual HRESULT get_WatermarkURL(BSTR* text) = 0;
    virtual HRESULT get_MoreInfoURL(BSTR* text) = 0;
    virtual HRESULT get_MoreInfoBannerImage(BSTR* text) = 0;
    virtual HRESULT get_MoreInfoBannerURL(BSTR* text) = 0;
    virtual HRESULT get_MoreInfoText(BSTR* text) = 0;
};

// {2E5D2773-783B-4633-8DAE-B848F60B01A4}: the DVD source's stream choice.
constexpr IID IID_ISourceStreamSelector = {0x2E5D2773, 0x783B, 0x4633, {0x8D, 0xAE, 0xB8, 0x48, 0xF6, 0x0B, 0x01, 0xA4}};
struct ISourceStreamSelector : IUnknown {
    virtual HRESULT GetAudioTrackCount(int* count) = 0;
    virtual HRESULT GetAudioTrackInfo(int index, bool* selected, void* info) = 0;
    virtual HRESULT SelectAudioTrack(int index, int reserved) = 0;
    virtual HRESULT SelectAudioTrackById(int id, int reserved) = 0;
    virtual HRESULT GetSubpictureCount(int* count) = 0;
    virtual HRESULT GetSubpictureInfo(int index, bool* selected, void* info) = 0;
    virtual HRESULT SelectSubpicture(int index, int reserved) = 0;
    virtual HRESULT SelectSubpictureById(int id, int reserved) = 0;
};

// {3AE86B20-7BE8-11D1-ABE6-00A0C905F375}: the MPEG-2 splitter.
constexpr CLSID CLSID_MMSPLITTER = {0x3AE86B20, 0x7BE8, 0x11D1, {0xAB, 0xE6, 0x00, 0xA0, 0xC9, 0x05, 0xF3, 0x75}};

// Filling stream records from pins. The audio record takes the first
// offered audio wave format; the video record the connection type (else the
// first offered one) with the aspect rules of its format. E_FAIL when the
// pin offers no usable audio type; a video format of another kind leaves
// the picture fields zero and succeeds.
HRESULT FillAudioStreamInfo(IPin* pin, AudioStreamInfo* info);
HRESULT FillVideoStreamInfo(IPin* pin, VideoStreamInfo* info);
void FillAudioFromWave(const WAVEFORMATEX& wave, AudioStreamInfo* info);
// Copies the text, cut at a UTF-8 character boundary to at most `chars`
// bytes, and terminates it.
void CopyRecordText(char* target, std::size_t chars, const std::string& text);

class CDSLibBaseFileSource : public CDSLibBaseObject,
                             public IDSLibSourceMediaInfo,
                             public IAMMediaContent,
                             public IDSLibAMMediaContent,
                             public ISourceStreamSelector {
public:
    CDSLibBaseFileSource(IUnknown* outer, const char* name, CDSLibGraph* graph);
    ~CDSLibBaseFileSource() override;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    HRESULT QueryInterface(REFIID iid, void** out) override { return GetOwner()->QueryInterface(iid, out); }
    ULONG AddRef() override { return GetOwner()->AddRef(); }
    ULONG Release() override { return GetOwner()->Release(); }

    // The output pin list, no reference added.
    virtual HRESULT GetConnectionManager(IDSLibCnManager** manager);
    // Takes out the filters of the last path and classifies this one. S_FALSE
    // for a path of no known type (source type GUID_NULL, text "GUID_NULL").
    virtual HRESULT Open(const WCHAR* path, int reserved);
    // Author, title and description from the content interface into the
    // record; E_NOTIMPL without one.
    virtual HRESULT ReadContentInfo();
    virtual bool IsLoaded();
    virtual HRESULT Rebuild() { return E_NOTIMPL; }

    // IDSLibSourceMediaInfo.
    HRESULT GetMediaInfo(MediaInfo* info) override;
    HRESULT GetAudioStreamCount(int* count) override;
    HRESULT GetVideoStreamCount(int* count) override;
    HRESULT GetAudioStreamInfo(int index, AudioStreamInfo* info) override;
    HRESULT GetVideoStreamInfo(int index, VideoStreamInfo* info) override;
    HRESULT GetSourceAudioStreamInfo(int index, AudioStreamInfo* info) override;
    HRESULT GetSourceVideoStreamInfo(int index, VideoStreamInfo* info) override;

    // IAMMediaContent, also the table of IDSLibAMMediaContent: the content
    // interface's answer, E_NOTIMPL without one.
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, void**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, WCHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, void*, UINT*) override { return E_NOTIMPL; }
    HRESULT get_AuthorName(BSTR* text) override { return GetContent(ContentText::Author, text); }
    HRESULT get_Title(BSTR* text) override { return GetContent(ContentText::Title, text); }
    HRESULT get_Rating(BSTR* text) override { return GetContent(ContentText::Rating, text); }
    HRESULT get_Description(BSTR* text) override { return GetContent(ContentText::Description, text); }
    HRESULT get_Copyright(BSTR* text) override { return GetContent(ContentText::Copyright, text); }
    HRESULT get_BaseURL(BSTR* text) override { return GetContent(ContentText::BaseUrl, text); }
    HRESULT get_LogoURL(BSTR* text) override { return GetContent(ContentText::LogoUrl, text); }
    HRESULT get_LogoIconURL(BSTR* text) override { return GetContent(ContentText::LogoIconUrl, text); }
    HRESULT get_WatermarkURL(BSTR* text) override { return GetContent(ContentText::WatermarkUrl, text); }
    HRESULT get_MoreInfoURL(BSTR* text) override { return GetContent(ContentText::MoreInfoUrl, text); }
    HRESULT get_MoreInfoBannerImage(BSTR* text) override { return GetContent(ContentText::MoreInfoBannerImage, text); }
    HRESULT get_MoreInfoBannerURL(BSTR* text) override { return GetContent(ContentText::MoreInfoBannerUrl, text); }
    HRESULT get_MoreInfoText(BSTR* text) override { return GetContent(ContentText::MoreInfoText, text); }

    // ISourceStreamSelector: only the DVD source chooses streams.
    HRESULT GetAudioTrackCount(int*) override { return E_NOTIMPL; }
    HRESULT GetAudioTrackInfo(int, bool*, void*) override { return E_NOTIMPL; }
    HRESULT SelectAudioTrack(int, int) override { return E_NOTIMPL; }
    HRESULT SelectAudioTrackById(int, int) override { return E_NOTIMPL; }
    HRESULT GetSubpictureCount(int*) override { return E_NOTIMPL; }
    HRESULT GetSubpictureInfo(int, bool*, void*) override { return E_NOTIMPL; }
    HRESULT SelectSubpicture(int, int) override { return E_NOTIMPL; }
    HRESULT SelectSubpictureById(int, int) override { return E_NOTIMPL; }

protected:
    // The content getter of the content interface; E_NOTIMPL without one.
    virtual HRESULT GetContent(ContentText which, BSTR* text);
    // Stream durations: the graph's seeking duration in seconds, 0 without one.
    double GraphDuration(LONGLONG* units);
    // Creates the filter, adds it to the graph and to the filter set.
    HRESULT AddFilter(REFCLSID clsid, const WCHAR* name, IBaseFilter** filter);
    // The reader filter with the path loaded, and its output pin 0.
    HRESULT AddReader(REFCLSID clsid, const WCHAR* name, IBaseFilter** reader, IPin** output);
    // Connects the pin to the filter's input pin 0; the filter's output pin 0.
    HRESULT ConnectAfter(IPin* upstream, IBaseFilter* filter, IPin** output);
    HRESULT AddAfter(IPin* upstream, REFCLSID clsid, const WCHAR* name, IPin** output);

    CDSLibGraph* m_graph;
    ContentTexts m_contentTexts;
    WideString m_path;
    MediaInfo m_mediaInfo{};
    CDSLibCnManager m_outputPins;
    CDSLibCnManager m_sourcePins;
    CCriticalSection m_lock;
    CDSLibFilterSet m_filterSet;
    ComPtr<IAMMediaContent> m_content;
    ComPtr<IAMStreamSelect> m_streamSelect;
    bool m_loaded = false;
    CLSID m_splitterClsid = CLSID_MMSPLITTER;
    WideString m_splitterName = u"MS MMSPLITTER";

private:
    // Slots 8 and 9: the index-th pin of the kind in the source list, described.
    HRESULT SourcePinOfKind(int kind, int index, IPin** pin, std::string* description);
    // The record of source pin index of the kind: reset, described, then
    // filled by fill (pin, record).
    template <class Info, class Fill> HRESULT SourceStreamInfo(int kind, int index, Info* info, Fill fill);
};
