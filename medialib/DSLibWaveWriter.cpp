/*
 * Limits the base writer to output paths that end in ".wav" and answers queries for the codec and
 * format selectors from the codec member. An accepted path goes on to the base class unchanged.
 */
#include "medialib/DSLibWaveWriter.h"

#include <cctype>

namespace {

bool EndsWithWav(const WCHAR* path)
{
    const WideString text(path);
    const char16_t* extension = u".wav";
    if (text.size() < 4)
        return false;
    for (std::size_t i = 0; i < 4; ++i) {
        char16_t c = text[text.size() - 4 + i];
        // tolower takes only values that fit an unsigned char, so other units are compared as they
        // are; "A.WAV" passes.
        if (c < 0x80)
            c = static_cast<char16_t>(std::tolower(static_cast<int>(c)));
        if (c != extension[i])
            return false;
    }
    return true;
}

} // namespace

CDSLibWaveWriter::CDSLibWaveWriter(IUnknown* outer, HRESULT* hr, CDSLibBaseManager* graph)
    : CDSLibBaseWriter(outer, "CDSLibWaveWriter", graph),
      m_codec(GetOwner(), hr, graph, graph ? &graph->GetLog() : nullptr, 0)
{
}

HRESULT CDSLibWaveWriter::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (iid == IID_IDSLibAudioCodecSelector || iid == IID_IDSLibAudioFormatSelector)
        return m_codec.NonDelegatingQueryInterface(iid, out);
    if (iid == IID_IUnknown)
        return CDSLibBaseObject::NonDelegatingQueryInterface(iid, out);
    return E_NOINTERFACE;
}

HRESULT CDSLibWaveWriter::SetOutputFile(const WCHAR* path, LONG writeMode)
{
    if (!path)
        return E_POINTER;
    if (!EndsWithWav(path))
        return E_INVALIDARG;
    return CDSLibBaseWriter::SetOutputFile(path, writeMode);
}
