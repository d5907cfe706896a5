/*
 * Answers the text properties of IAMMediaContent from one array indexed by ContentText. A filter
 * fills the array through SetContentTexts, and each getter ends in Get, which returns a fresh BSTR
 * that the caller frees. A mutex guards the array against replacement during a read.
 */
#include "platform/dshow/MediaContent.h"

#include "platform/dshow/DShowErrors.h"

ContentGetter ContentGetterOf(ContentText which)
{
    // Indexed by the enum value, so the order must follow ContentText: Rating is 2 and picks
    // get_Rating. A new property needs its place in both.
    static constexpr ContentGetter getters[kContentTexts] = {
        &IAMMediaContent::get_AuthorName,      &IAMMediaContent::get_Title,
        &IAMMediaContent::get_Rating,          &IAMMediaContent::get_Description,
        &IAMMediaContent::get_Copyright,       &IAMMediaContent::get_BaseURL,
        &IAMMediaContent::get_LogoURL,         &IAMMediaContent::get_LogoIconURL,
        &IAMMediaContent::get_WatermarkURL,    &IAMMediaContent::get_MoreInfoURL,
        &IAMMediaContent::get_MoreInfoBannerImage, &IAMMediaContent::get_MoreInfoBannerURL,
        &IAMMediaContent::get_MoreInfoText,
    };
    return getters[static_cast<std::size_t>(which)];
}

HRESULT CopyContentText(const WideString& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = SysAllocStringLen(text.data(), UINT(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMediaContentTexts::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

void CMediaContentTexts::SetContentTexts(const ContentTexts& texts)
{
    std::lock_guard<std::mutex> lock(m_textsMutex);
    m_texts = texts;
}

HRESULT CMediaContentTexts::Get(ContentText which, BSTR* text)
{
    if (!text)
        return E_POINTER;
    // Held until the copy is made, because found refers into the shared array.
    std::lock_guard<std::mutex> lock(m_textsMutex);
    const WideString& found = m_texts[static_cast<std::size_t>(which)];
    if (found.empty())
        return VFW_E_NOT_FOUND;
    return CopyContentText(found, text);
}
