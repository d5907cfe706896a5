// A test filter whose pins offer fixed lists of media types: output pins
// that connect with any of their types (and stream nothing), input pins
// that take any type.
#pragma once

#include "platform/dshow/BasePin.h"
#include "platform/dshow/MediaType.h"

#include "platform/com/ComPtr.h"

#include <memory>
#include <vector>

namespace synthetic {

// {5E1C7C10-7A42-4C35-9E0B-0F6A3C2D1020}
constexpr CLSID CLSID_OfferingFilter = {0x5e1c7c10, 0x7a42, 0x4c35, {0x9e, 0x0b, 0x0f, 0x6a, 0x3c, 0x2d, 0x10, 0x20}};

// A media type with the given GUIDs and, when given, a copy of the format block.
inline CMediaType MakeType(REFGUID major, REFGUID sub, REFGUID format = GUID_NULL, const void* block = nullptr,
                           ULONG size = 0)
{
    CMediaType mt;
    mt.SetType(major);
    mt.SetSubtype(sub);
    mt.SetFormatType(format);
    if (block)
        mt.SetFormat(block, size);
    return mt;
}

class COfferingFilter : public CBaseFilter {
public:
    explicit COfferingFilter(REFCLSID clsid = CLSID_OfferingFilter) : CBaseFilter(clsid) {}

    // Adds a pin offering the types; the filter owns it.
    IPin* AddPin(PIN_DIRECTION dir, std::vector<CMediaType> types)
    {
        m_pins.push_back(std::make_unique<Pin>(this, dir, std::move(types)));
        return m_pins.back().get();
    }
    int GetPinCount() override { return static_cast<int>(m_pins.size()); }
    CBasePin* GetPin(int index) override
    {
        return index >= 0 && index < GetPinCount() ? m_pins[index].get() : nullptr;
    }

    // A filter with one output pin offering the types, one reference in the pointer.
    static ComPtr<IBaseFilter> WithOutput(std::vector<CMediaType> types, IPin** pin = nullptr)
    {
        auto* filter = new COfferingFilter();
        IPin* made = filter->AddPin(PINDIR_OUTPUT, std::move(types));
        if (pin)
            *pin = made;
        ComPtr<IBaseFilter> result;
        filter->NonDelegatingQueryInterface(IID_IBaseFilter, result.PutVoid());
        return result;
    }

private:
    class Pin : public CBasePin {
    public:
        Pin(CBaseFilter* filter, PIN_DIRECTION dir, std::vector<CMediaType> types)
            : CBasePin(filter, dir == PINDIR_OUTPUT ? u"Out" : u"In", dir), m_types(std::move(types))
        {
        }
        HRESULT CheckMediaType(const CMediaType* mt) override
        {
            if (Direction() == PINDIR_INPUT)
                return S_OK;
            for (const CMediaType& type : m_types)
                if (type == *mt)
                    return S_OK;
            return S_FALSE;
        }
        HRESULT GetMediaType(int position, CMediaType* mt) override
        {
            if (position < 0 || position >= static_cast<int>(m_types.size()))
                return VFW_S_NO_MORE_ITEMS;
            *mt = m_types[position];
            return S_OK;
        }
        HRESULT EndOfStream() override { return S_OK; }
        HRESULT BeginFlush() override { return S_OK; }
        HRESULT EndFlush() override { return S_OK; }

    private:
        std::vector<CMediaType> m_types;
    };
    std::vector<std::unique_ptr<Pin>> m_pins;
};

} // namespace synthetic
