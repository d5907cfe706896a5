// What the CD audio source and the DVD source share: the filter with its
// file-source, information and control interfaces, the answers of the slots
// the library only passes through (E_NOTIMPL), the current file, the
// chapter-name record and the reconnection of a pin after Apply.
#pragma once

#include "platform/dshow/BaseFilter.h"
#include "platform/filters/DiscSourceInterfaces.h"

#include <string>
#include <utility>

class CDiscSourceBase : public CBaseFilter, public IFileSourceFilter, public IDvdPlusInfo, public IDvdPlusControls2 {
public:
    explicit CDiscSourceBase(REFCLSID clsid);
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    HRESULT GetCurFile(WCHAR** fileName, AM_MEDIA_TYPE* mt) override;

    HRESULT GetTitleCount(LONG* count) override;
    HRESULT GetTitleDuration(LONG title, LONG, LONGLONG* duration, LONG) override;
    HRESULT GetAudioStreamCount(LONG title, LONG* count) override;
    HRESULT GetAudioStreamRecord(LONG title, LONG stream, DiscAudioRecord* record) override;
    HRESULT GetChapterCount(LONG title, LONG* count) override;
    HRESULT GetChapterDuration(LONG title, LONG chapter, LONG, LONGLONG* duration) override;
    // The chapter's number on the disc and its name in A; a negative
    // result (E_FAIL) when it has none.
    HRESULT GetChapterName(LONG title, LONG chapter, LONG* number, char* textA, LONG sizeA, LONG* flagA, char* textB,
                           LONG sizeB, LONG* flagB) override;

    HRESULT GetSelectedTitle(LONG* title) override;
    HRESULT SelectTitle(LONG title) override;
    HRESULT SelectChapter(LONG title, LONG chapter) override;

    HRESULT Info3(intptr_t, intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Info4(intptr_t, intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Info5(intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Info6() override { return E_NOTIMPL; }
    HRESULT GetNumber(LONG* number) override;
    HRESULT Info10(intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Info13(intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Info14(intptr_t, intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Info18(intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Info19(intptr_t) override { return E_NOTIMPL; }
    HRESULT Info20(intptr_t, intptr_t, intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Info21(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Info22(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) override { return E_NOTIMPL; }

    HRESULT Control6(intptr_t, intptr_t, intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Control7(intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Control8(intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Control9(intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Control10(intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT Control11(intptr_t) override { return E_NOTIMPL; }
    HRESULT Control12(intptr_t) override { return E_NOTIMPL; }

protected:
    static constexpr LONG kWholeTitle = -1;

    // The loaded disc as the source knows it, asked under the filter lock
    // with indexes already checked.
    virtual LONG TitleCount() = 0;
    virtual LONG ChapterCount(LONG title) = 0;
    virtual REFERENCE_TIME TitleDuration(LONG title) = 0;
    virtual REFERENCE_TIME ChapterDuration(LONG title, LONG chapter) = 0;
    virtual LONG AudioStreamCount(LONG title) = 0;
    virtual void FillAudioRecord(LONG title, LONG stream, DiscAudioRecord* record) = 0;
    // The chapter's number on the disc and its name (empty: none).
    virtual std::pair<int, std::string> ChapterLabel(LONG title, LONG chapter) = 0;
    // Whether times can be read (false: E_ACCESSDENIED, a disc that cannot be decrypted).
    virtual bool Readable() { return true; }

    // A successful Load.
    void Loaded(const WCHAR* fileName);
    bool IsLoaded() const { return !m_fileName.empty(); }
    HRESULT CheckReadable();
    HRESULT CheckTitle(LONG title);
    HRESULT CheckChapter(LONG title, LONG chapter);
    // The selection (kWholeTitle or a chapter); what Apply puts in place.
    LONG SelectedTitleIndex() const { return m_title; }
    LONG SelectedChapter() const { return m_chapter; }
    // Reconnects the pin to its peer through the filter's graph.
    HRESULT ReconnectInGraph(IPin* pin);

private:
    // Under the lock: the check's failure, else S_OK with the value in out.
    template <class T, class Check, class Value>
    HRESULT Answer(T* out, Check check, Value value);

    WideString m_fileName;
    LONG m_title = 0;
    LONG m_chapter = kWholeTitle;
};
