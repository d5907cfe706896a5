/*
 * Keeps a nesting count and a threading model for each thread; initialising raises the count and
 * CoUninitialize lowers it.
 */
#include "platform/com/Apartment.h"

#include "platform/com/Unknown.h"

namespace {

struct ThreadApartment {
    unsigned count = 0;
    int model = -1;
};

thread_local ThreadApartment t_apartment;

} // namespace

HRESULT CoInitializeEx(void*, DWORD model)
{
    // Only the apartment bit decides; other flags are ignored.
    int wanted = (model & COINIT_APARTMENTTHREADED) ? 2 : 0;
    if (t_apartment.count > 0) {
        if (t_apartment.model != wanted)
            return RPC_E_CHANGED_MODE;
        ++t_apartment.count;
        return S_FALSE;
    }
    t_apartment.count = 1;
    t_apartment.model = wanted;
    return S_OK;
}

HRESULT CoInitialize(void* reserved)
{
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize()
{
    // A surplus call does nothing. The last balanced one forgets the model, so the thread may
    // choose another.
    if (t_apartment.count > 0 && --t_apartment.count == 0)
        t_apartment.model = -1;
}

namespace com {

bool IsThreadInitialized()
{
    return t_apartment.count > 0;
}

int ThreadModel()
{
    return t_apartment.model;
}

} // namespace com
