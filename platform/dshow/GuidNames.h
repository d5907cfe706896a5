// The DirectShow names of the major types, subtypes and format types the
// runtime and its filters deal in ("MEDIASUBTYPE_WAVE", ...).
#pragma once

#include "platform/dshow/DShowTypes.h"

namespace dshow {
// "GUID_NULL" for GUID_NULL, "Unknown GUID Name" for a GUID outside the list.
const char* GuidName(REFGUID guid);
} // namespace dshow
