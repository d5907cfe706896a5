#include "platform/win/ResultFile.h"

#include <sys/stat.h>

namespace {

// A target that is no regular file (a device) is written itself.
bool WrittenItself(const std::string& target)
{
    struct stat st;
    return ::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

} // namespace

HRESULT CResultFile::Open(const std::string& target)
{
    return OpenNoted(target, nullptr);
}

HRESULT CResultFile::OpenRecording(const std::string& target, const std::string& container,
                                   const std::string& numbering, int first)
{
    const CUnfinishedFile::Recording recording{target, container, numbering, first};
    return OpenNoted(target, &recording);
}

HRESULT CResultFile::OpenNoted(const std::string& target, const CUnfinishedFile::Recording* recording)
{
    Discard();
    if (WrittenItself(target)) {
        m_path = target;
        return S_OK;
    }
    const HRESULT hr = recording ? m_file.OpenRecording(target, *recording) : m_file.OpenNoted(target);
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

HRESULT CResultFile::CommitRecording(bool synced, std::string& name)
{
    m_path.clear();
    if (!m_file.IsOpen())
        return S_OK;
    const HRESULT hr = m_file.CommitRecording(synced);
    if (SUCCEEDED(hr))
        name = m_file.Target();
    return hr;
}

void CResultFile::Discard()
{
    m_path.clear();
    m_file.Discard();
}
