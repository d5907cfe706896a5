// The system device enumerator (CLSID_SystemDeviceEnum, ICreateDevEnum).
// A category lists the monikers that the lister registered for it gives
// at each enumeration (the audio compressors of CLSID_CAcmCoClassManager
// are the media framework's encoders); a category without a lister, or
// whose lister gives nothing, is empty, which the published interface
// answers with S_FALSE and no enumerator.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/dshow/DShowTypes.h"
#include "platform/dshow/Moniker.h"

#include <vector>

// {62BE5D10-60EB-11D0-BD3B-00A0C911CE86}
constexpr CLSID CLSID_SystemDeviceEnum = {0x62BE5D10, 0x60EB, 0x11D0, {0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
// {29840822-5B84-11D0-BD3B-00A0C911CE86}
constexpr IID IID_ICreateDevEnum = {0x29840822, 0x5B84, 0x11D0, {0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
// {33D9A761-90C8-11D0-BD43-00A0C911CE86}: the audio compressors.
constexpr CLSID CLSID_CAcmCoClassManager = {0x33D9A761, 0x90C8, 0x11D0, {0xBD, 0x43, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};

struct ICreateDevEnum : IUnknown {
    // S_FALSE with a null enumerator for an empty category; E_POINTER.
    virtual HRESULT CreateClassEnumerator(REFCLSID category, IEnumMoniker** enumerator, DWORD flags) = 0;
};

namespace dshow {
// The monikers of a category, made afresh at every enumeration.
using DeviceCategoryLister = std::vector<ComPtr<IMoniker>> (*)();
// The category's lister from now on (null: the category is empty);
// returns the one it had. Safe from any thread.
DeviceCategoryLister RegisterDeviceCategory(REFCLSID category, DeviceCategoryLister lister);

HRESULT CreateDeviceEnumerator(IUnknown* outer, REFIID iid, void** out);
} // namespace dshow
