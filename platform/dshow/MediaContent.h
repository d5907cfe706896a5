// IAMMediaContent: the content texts (author, title, ...) a parser or
// splitter found in its file, and the texts a filter keeps to answer it
// with. The IDispatch part has no type information here: it answers no
// type information and no names.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"
#include "platform/win/WideText.h"

#include <array>
#include <cstddef>
#include <mutex>

// {FA2AA8F4-8B62-11D0-A520-000000000000}
constexpr IID IID_IAMMediaContent = {0xFA2AA8F4, 0x8B62, 0x11D0, {0xA5, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};

struct IAMMediaContent : IDispatch {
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

// The thirteen properties, in the interface's order.
enum class ContentText : std::size_t {
    Author,
    Title,
    Rating,
    Description,
    Copyright,
    BaseUrl,
    LogoUrl,
    LogoIconUrl,
    WatermarkUrl,
    MoreInfoUrl,
    MoreInfoBannerImage,
    MoreInfoBannerUrl,
    MoreInfoText,
};
constexpr std::size_t kContentTexts = 13;
using ContentTexts = std::array<WideString, kContentTexts>;

// The getter of one property of any IAMMediaContent.
using ContentGetter = HRESULT (IAMMediaContent::*)(BSTR*);
ContentGetter ContentGetterOf(ContentText which);

// E_POINTER for a null out, E_OUTOFMEMORY; S_OK with a new string.
HRESULT CopyContentText(const WideString& text, BSTR* out);

// The interface over texts a filter found: a property it has no text for
// answers VFW_E_NOT_FOUND. The derived filter supplies IUnknown.
class CMediaContentTexts : public IAMMediaContent {
public:
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, void**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, WCHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, void*, UINT*) override { return E_NOTIMPL; }
    HRESULT get_AuthorName(BSTR* text) override { return Get(ContentText::Author, text); }
    HRESULT get_Title(BSTR* text) override { return Get(ContentText::Title, text); }
    HRESULT get_Rating(BSTR* text) override { return Get(ContentText::Rating, text); }
    HRESULT get_Description(BSTR* text) override { return Get(ContentText::Description, text); }
    HRESULT get_Copyright(BSTR* text) override { return Get(ContentText::Copyright, text); }
    HRESULT get_BaseURL(BSTR* text) override { return Get(ContentText::BaseUrl, text); }
    HRESULT get_LogoURL(BSTR* text) override { return Get(ContentText::LogoUrl, text); }
    HRESULT get_LogoIconURL(BSTR* text) override { return Get(ContentText::LogoIconUrl, text); }
    HRESULT get_WatermarkURL(BSTR* text) override { return Get(ContentText::WatermarkUrl, text); }
    HRESULT get_MoreInfoURL(BSTR* text) override { return Get(ContentText::MoreInfoUrl, text); }
    HRESULT get_MoreInfoBannerImage(BSTR* text) override { return Get(ContentText::MoreInfoBannerImage, text); }
    HRESULT get_MoreInfoBannerURL(BSTR* text) override { return Get(ContentText::MoreInfoBannerUrl, text); }
    HRESULT get_MoreInfoText(BSTR* text) override { return Get(ContentText::MoreInfoText, text); }

protected:
    // Replaces the texts (empty ones count as absent).
    void SetContentTexts(const ContentTexts& texts);

private:
    HRESULT Get(ContentText which, BSTR* text);

    std::mutex m_textsMutex;
    ContentTexts m_texts;
};
