// Pins of a filter in their order, and the filter of a pin.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/dshow/DShowInterfaces.h"

#include <vector>

namespace dshow {

// Every pin of the filter, or those of one direction.
std::vector<ComPtr<IPin>> PinsOf(IBaseFilter* filter);
std::vector<ComPtr<IPin>> PinsOf(IBaseFilter* filter, PIN_DIRECTION dir);
ComPtr<IBaseFilter> FilterOfPin(IPin* pin);
PIN_DIRECTION DirectionOf(IPin* pin);
bool IsPinConnected(IPin* pin);
// True when one of the pin's offered types has the major type.
bool PinOffersMajorType(IPin* pin, REFGUID major);

} // namespace dshow
