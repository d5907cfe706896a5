/*
 * Wraps the COM enumerators and queries of filters and pins in plain calls whose results release
 * their own references.
 */
#include "platform/dshow/PinList.h"

#include "platform/dshow/MediaType.h"

namespace dshow {

// A null filter, or one that fails to enumerate, gives an empty list.
std::vector<ComPtr<IPin>> PinsOf(IBaseFilter* filter)
{
    std::vector<ComPtr<IPin>> pins;
    ComPtr<IEnumPins> e;
    if (!filter || FAILED(filter->EnumPins(e.Put())))
        return pins;
    IPin* pin = nullptr;
    // Next hands over a counted pin, so Adopt takes that reference without adding another.
    while (e->Next(1, &pin, nullptr) == S_OK)
        pins.push_back(ComPtr<IPin>::Adopt(pin));
    return pins;
}

std::vector<ComPtr<IPin>> PinsOf(IBaseFilter* filter, PIN_DIRECTION dir)
{
    std::vector<ComPtr<IPin>> pins;
    for (auto& pin : PinsOf(filter))
        if (DirectionOf(pin.Get()) == dir)
            pins.push_back(pin);
    return pins;
}

ComPtr<IBaseFilter> FilterOfPin(IPin* pin)
{
    PIN_INFO info{};
    if (!pin || FAILED(pin->QueryPinInfo(&info)))
        return {};
    // QueryPinInfo has already counted the filter in the info; adopting it keeps that count from
    // leaking.
    return ComPtr<IBaseFilter>::Adopt(info.pFilter);
}

PIN_DIRECTION DirectionOf(IPin* pin)
{
    // A pin that fails to answer counts as an input.
    PIN_DIRECTION dir = PINDIR_INPUT;
    pin->QueryDirection(&dir);
    return dir;
}

bool IsPinConnected(IPin* pin)
{
    ComPtr<IPin> peer;
    return SUCCEEDED(pin->ConnectedTo(peer.Put()));
}

bool PinOffersMajorType(IPin* pin, REFGUID major)
{
    ComPtr<IEnumMediaTypes> types;
    if (FAILED(pin->EnumMediaTypes(types.Put())))
        return false;
    AM_MEDIA_TYPE* mt = nullptr;
    while (types->Next(1, &mt, nullptr) == S_OK) {
        bool match = mt->majortype == major;
        // Freed before the result is used, so the early return leaks nothing.
        DeleteMediaType(mt);
        if (match)
            return true;
    }
    return false;
}

} // namespace dshow
