/*
 * Keeps the LAME library loaded for the probe's lifetime and records whether loading worked.
 */
#include "app/Mp3CodecProbe.h"

#include <dlfcn.h>

Mp3CodecProbe::Mp3CodecProbe() : m_hLame(::dlopen("libmp3lame.so.0", RTLD_LAZY | RTLD_LOCAL))
{
    m_bLameFound = m_hLame != nullptr;
}

Mp3CodecProbe::~Mp3CodecProbe()
{
    if (m_hLame)
        ::dlclose(m_hLame);
}
