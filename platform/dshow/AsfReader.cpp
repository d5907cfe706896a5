/*
 * Presents the metadata that libavformat finds in an ASF file as named header attributes, on top
 * of the file source filter that does the loading and streaming. A fixed table ties attribute
 * names to metadata keys, and Lookup resolves a name through it. Counting and indexing go over the
 * table entries that have a value in the loaded file, so both agree on the numbering. Text leaves
 * through CopyString, which serves the usual two calls: one for the length, one for the content.
 */
#include "platform/dshow/AsfReader.h"

#include "platform/dshow/FFmpegFileSource.h"
#include "platform/win/WideText.h"

#include <cstring>

namespace {

// The header attributes and the metadata keys libavformat gives them.
struct AttributeKeys {
    // The keys are tried in order and the first one present wins; unused places are null.
    const char* attribute;
    const char* keys[3];
};

const AttributeKeys kAttributes[] = {
    {"Title", {"title"}},
    {"Author", {"artist", "author"}},
    {"Description", {"comment", "description"}},
    {"Copyright", {"copyright"}},
    {"Rating", {"rating"}},
    {"BannerImageURL", {"BannerImageURL"}},
};

class CAsfReader : public CFFmpegFileSource, public IWMHeaderInfo {
public:
    explicit CAsfReader(IUnknown* outer) : CFFmpegFileSource(CLSID_WMAsfReader, "asf", outer) {}
    DECLARE_IUNKNOWN

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        if (out && iid == IID_IWMHeaderInfo)
            return GetInterface(static_cast<IWMHeaderInfo*>(this), out);
        return CFFmpegFileSource::NonDelegatingQueryInterface(iid, out);
    }

    HRESULT GetAttributeCount(WORD, WORD* count) override
    {
        // The stream number is ignored, since the attributes belong to the file as a whole.
        if (!count)
            return E_POINTER;
        CAutoLock lock(m_lock);
        *count = 0;
        for (const AttributeKeys& a : kAttributes)
            *count += Lookup(a.attribute) ? 1 : 0;
        return S_OK;
    }

    HRESULT GetAttributeByIndex(WORD index, WORD* stream, WCHAR* name, WORD* nameLength, WMT_ATTR_DATATYPE* type,
                                BYTE* value, WORD* length) override
    {
        if (!nameLength)
            return E_POINTER;
        CAutoLock lock(m_lock);
        WORD seen = 0;
        for (const AttributeKeys& a : kAttributes) {
            if (!Lookup(a.attribute) || seen++ != index)
                continue;
            WideString wide = ToWideText(a.attribute);
            // The name's length counts characters, while the value's length counts bytes.
            HRESULT hr = CopyString(wide, reinterpret_cast<BYTE*>(name), nameLength, sizeof(WCHAR));
            if (FAILED(hr))
                return hr;
            WORD any = 0;
            // GetAttributeByName refuses a null stream, so a local one stands in. It takes m_lock
            // again on this thread, so the lock must allow that.
            return GetAttributeByName(stream ? stream : &any, wide.c_str(), type, value, length);
        }
        return E_INVALIDARG;
    }

    HRESULT GetAttributeByName(WORD* stream, const WCHAR* name, WMT_ATTR_DATATYPE* type, BYTE* value,
                               WORD* length) override
    {
        if (!stream || !name || !type || !length)
            return E_POINTER;
        CAutoLock lock(m_lock);
        const char* text = Lookup(ToNarrowText(name).c_str());
        if (!text)
            return ASF_E_NOTFOUND;
        *type = WMT_TYPE_STRING;
        return CopyString(ToWideText(text), value, length, 1);
    }

private:
    // The metadata text of the attribute; null when the file has none.
    const char* Lookup(const char* attribute) const
    {
        // The returned text belongs to the context's metadata, so callers hold m_lock until they
        // have copied it.
        AVFormatContext* context = Context();
        if (!context)
            return nullptr;
        for (const AttributeKeys& a : kAttributes) {
            if (std::strcmp(a.attribute, attribute) != 0)
                continue;
            for (const char* key : a.keys)
                if (const AVDictionaryEntry* e = key ? av_dict_get(context->metadata, key, nullptr, 0) : nullptr)
                    return e->value;
        }
        return nullptr;
    }

    // The text with its zero into the buffer; *length counts units of `unit` bytes.
    static HRESULT CopyString(const WideString& text, BYTE* target, WORD* length, std::size_t unit)
    {
        // The closing zero is counted: "Abc" takes 8 bytes, which is a length of 8 with unit 1 and
        // 4 with unit 2.
        std::size_t bytes = (text.size() + 1) * sizeof(WCHAR);
        std::size_t units = bytes / unit;
        // A longer text cannot be expressed in the WORD length.
        if (units > 0xFFFF)
            return E_FAIL;
        // The caller's room is saved before *length is overwritten with the length needed, which
        // is reported even when the buffer is too small.
        std::size_t room = *length;
        *length = WORD(units);
        if (!target)
            return S_OK;
        if (room < units)
            return ASF_E_BUFFERTOOSMALL;
        std::memcpy(target, text.c_str(), bytes);
        return S_OK;
    }
};

} // namespace

namespace dshow {
HRESULT CreateAsfReader(IUnknown* outer, REFIID iid, void** out)
{
    return CreateInstanceOf(new CAsfReader(outer), iid, out);
}
} // namespace dshow
