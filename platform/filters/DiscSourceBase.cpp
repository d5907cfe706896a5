/*
 * Implements the disc interfaces over a few methods that a derived filter supplies for its kind of
 * disc. A disc query takes the filter lock, runs the Check methods and only then asks the derived
 * class, which therefore gets title, chapter and stream indexes already in range, counted from 0.
 * The selected title and chapter are kept here and change together under the same lock.
 */
#include "platform/filters/DiscSourceBase.h"

#include "platform/com/ComPtr.h"
#include "platform/com/HandOut.h"
#include "platform/com/TaskMemory.h"
#include "platform/dshow/BasePin.h"

#include <cstring>

CDiscSourceBase::CDiscSourceBase(REFCLSID clsid) : CBaseFilter(clsid) {}

// Each cast picks the base whose vtable belongs to the requested interface. A null out falls
// through to the base class.
HRESULT CDiscSourceBase::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (out && iid == IID_IFileSourceFilter)
        return GetInterface(static_cast<IFileSourceFilter*>(this), out);
    if (out && iid == IID_IDvdPlusInfo)
        return GetInterface(static_cast<IDvdPlusInfo*>(this), out);
    if (out && iid == IID_IDvdPlusControls2)
        return GetInterface(static_cast<IDvdPlusControls2*>(this), out);
    return CBaseFilter::NonDelegatingQueryInterface(iid, out);
}

HRESULT CDiscSourceBase::GetCurFile(WCHAR** fileName, AM_MEDIA_TYPE* mt)
{
    if (!fileName)
        return E_POINTER;
    CAutoLock lock(m_lock);
    *fileName = nullptr;
    // No name has been stored through Loaded yet.
    if (m_fileName.empty())
        return E_FAIL;
    HRESULT hr = HandOutWideText(m_fileName, fileName);
    // The media type is optional and is written only on success, as an empty type.
    if (SUCCEEDED(hr) && mt)
        *mt = AM_MEDIA_TYPE{};
    return hr;
}

HRESULT CDiscSourceBase::GetNumber(LONG* number)
{
    if (!number)
        return E_POINTER;
    *number = 0;
    return S_OK;
}

// Takes no lock itself, while GetCurFile reads the name under m_lock.
void CDiscSourceBase::Loaded(const WCHAR* fileName)
{
    m_fileName = fileName;
}

HRESULT CDiscSourceBase::CheckReadable()
{
    if (!IsLoaded())
        return E_UNEXPECTED;
    return Readable() ? S_OK : E_ACCESSDENIED;
}

// With three titles, 0 to 2 pass.
HRESULT CDiscSourceBase::CheckTitle(LONG title)
{
    if (!IsLoaded())
        return E_UNEXPECTED;
    return title >= 0 && title < TitleCount() ? S_OK : E_INVALIDARG;
}

// The title is checked first because ChapterCount is asked about it.
HRESULT CDiscSourceBase::CheckChapter(LONG title, LONG chapter)
{
    HRESULT hr = CheckTitle(title);
    if (FAILED(hr))
        return hr;
    return chapter >= 0 && chapter < ChapterCount(title) ? S_OK : E_INVALIDARG;
}

// Runs check and value under one lock, so both see the same state. On failure *out stays untouched
// and value is not called.
template <class T, class Check, class Value>
HRESULT CDiscSourceBase::Answer(T* out, Check check, Value value)
{
    if (!out)
        return E_POINTER;
    CAutoLock lock(m_lock);
    HRESULT hr = check();
    if (SUCCEEDED(hr))
        *out = value();
    return hr;
}

HRESULT CDiscSourceBase::GetTitleCount(LONG* count)
{
    return Answer(count, [&] { return CheckReadable(); }, [&] { return TitleCount(); });
}

HRESULT CDiscSourceBase::GetTitleDuration(LONG title, LONG, LONGLONG* duration, LONG)
{
    auto check = [&] {
        // Readability comes first: a loaded but unreadable disc gives E_ACCESSDENIED even for a
        // title out of range.
        HRESULT hr = CheckReadable();
        return FAILED(hr) ? hr : CheckTitle(title);
    };
    return Answer(duration, check, [&] { return TitleDuration(title); });
}

HRESULT CDiscSourceBase::GetAudioStreamCount(LONG title, LONG* count)
{
    return Answer(count, [&] { return CheckTitle(title); }, [&] { return AudioStreamCount(title); });
}

HRESULT CDiscSourceBase::GetAudioStreamRecord(LONG title, LONG stream, DiscAudioRecord* record)
{
    if (!record)
        return E_POINTER;
    CAutoLock lock(m_lock);
    HRESULT hr = CheckTitle(title);
    if (FAILED(hr))
        return hr;
    if (stream < 0 || stream >= AudioStreamCount(title))
        return E_INVALIDARG;
    *record = DiscAudioRecord{};
    // The record is reset before the derived class fills it, so a field it leaves alone holds its
    // default and not the caller's old data.
    record->index = stream;
    FillAudioRecord(title, stream, record);
    return S_OK;
}

HRESULT CDiscSourceBase::GetChapterCount(LONG title, LONG* count)
{
    return Answer(count, [&] { return CheckTitle(title); }, [&] { return ChapterCount(title); });
}

HRESULT CDiscSourceBase::GetChapterDuration(LONG title, LONG chapter, LONG, LONGLONG* duration)
{
    auto check = [&] {
        HRESULT hr = CheckReadable();
        return FAILED(hr) ? hr : CheckChapter(title, chapter);
    };
    return Answer(duration, check, [&] { return ChapterDuration(title, chapter); });
}

HRESULT CDiscSourceBase::GetChapterName(LONG title, LONG chapter, LONG* number, char* textA, LONG sizeA, LONG* flagA,
                                        char* textB, LONG sizeB, LONG* flagB)
{
    CAutoLock lock(m_lock);
    HRESULT hr = CheckChapter(title, chapter);
    if (FAILED(hr))
        return hr;
    auto [disc, name] = ChapterLabel(title, chapter);
    // Written before the text buffer is checked, so a caller gets the number even when the result
    // is E_POINTER or E_FAIL.
    if (number)
        *number = disc;
    if (flagA)
        *flagA = 0;
    if (flagB)
        *flagB = 0;
    // Only the first text is ever supplied; the second is handed back empty with its flag at 0.
    if (textB && sizeB > 0)
        *textB = '\0';
    if (!textA || sizeA <= 0)
        return E_POINTER;
    discsource::CopyText(name, textA, std::size_t(sizeA));
    // A chapter without a name is reported as a failure, with flagA left at 0.
    if (name.empty())
        return E_FAIL;
    if (flagA)
        *flagA = 1;
    return S_OK;
}

HRESULT CDiscSourceBase::GetSelectedTitle(LONG* title)
{
    // The stored title is checked again, since it may not exist on the disc that is loaded now.
    return Answer(title, [&] { return CheckTitle(m_title); }, [&] { return m_title; });
}

HRESULT CDiscSourceBase::SelectTitle(LONG title)
{
    CAutoLock lock(m_lock);
    HRESULT hr = CheckTitle(title);
    if (SUCCEEDED(hr)) {
        m_title = title;
        // A new title drops an earlier chapter selection.
        m_chapter = kWholeTitle;
    }
    return hr;
}

HRESULT CDiscSourceBase::SelectChapter(LONG title, LONG chapter)
{
    CAutoLock lock(m_lock);
    HRESULT hr = CheckChapter(title, chapter);
    // A refused chapter leaves the former selection as it was.
    if (SUCCEEDED(hr)) {
        m_title = title;
        m_chapter = chapter;
    }
    return hr;
}

HRESULT CDiscSourceBase::ReconnectInGraph(IPin* pin)
{
    FILTER_INFO info{};
    HRESULT hr = QueryFilterInfo(&info);
    // Outside a graph this returns the success of QueryFilterInfo with nothing reconnected.
    if (FAILED(hr) || !info.pGraph)
        return hr;
    hr = info.pGraph->Reconnect(pin);
    // QueryFilterInfo added a reference to the graph, which is given back here.
    info.pGraph->Release();
    return hr;
}
