/*
 * Maps a named block once and releases it; Map fails while a view exists, and Unmap without one
 * returns E_FAIL harmlessly.
 */
#include "vrx/VRXSharedMemBase.h"

HRESULT CVRXSharedMemBase::Map()
{
    if (m_pView || m_dwLength == 0 || m_strName.empty())
        return E_FAIL;
    if (FAILED(m_mapping.Open(m_strName, m_dwLength, m_bExisted)))
        return E_FAIL;
    m_pView = static_cast<BYTE*>(m_mapping.Data());
    return S_OK;
}

HRESULT CVRXSharedMemBase::Unmap()
{
    if (!m_pView)
        return E_FAIL;
    m_mapping.Close();
    m_pView = nullptr;
    return S_OK;
}
