/*
 * Initialises COM on construction, trying model 2 after a failed 0 and 0 after a failed 2, and
 * uninitialises it on destruction only if one attempt succeeded.
 */
#include "medialib/DSLibComInit.h"

#include "platform/com/Apartment.h"

CDSLibComInit::CDSLibComInit(int model)
{
    if (SUCCEEDED(CoInitializeEx(nullptr, static_cast<DWORD>(model)))) {
        m_model = model;
        return;
    }
    m_initialized = false;
    int other = model == 0 ? 2 : model == 2 ? 0 : -1;
    if (other >= 0 && SUCCEEDED(CoInitializeEx(nullptr, static_cast<DWORD>(other)))) {
        m_initialized = true;
        m_model = other;
    }
}

CDSLibComInit::~CDSLibComInit()
{
    if (m_initialized)
        CoUninitialize();
}
