#include "platform/win/ResultFile.h"

#include <sys/stat.h>

HRESULT CResultFile::Open(const std::string& target)
{
    Discard();
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        m_path = target;
        return S_OK;
    }
    const HRESULT hr = m_file.OpenNoted(target);
    if (SUCCEEDED(hr))
        m_path = m_file.TempPath();
    return hr;
}

HRESULT CResultFile::Commit(bool sync)
{
    m_path.clear();
    if (!m_file.IsOpen())
        return S_OK;
    return sync ? m_file.Commit() : m_file.CommitUnsynced();
}

HRESULT CResultFile::CommitSynced()
{
    m_path.clear();
    return m_file.IsOpen() ? m_file.CommitSynced() : S_OK;
}

void CResultFile::Discard()
{
    m_path.clear();
    m_file.Discard();
}
