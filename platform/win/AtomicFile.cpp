#include "platform/win/AtomicFile.h"

#include "platform/win/FileIo.h"

#include "platform/win/ErrorText.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mode a newly created file would get: the existing target's, or 0666
// reduced by the umask.
mode_t TargetMode(const std::string& target)
{
    struct stat st;
    if (::stat(target.c_str(), &st) == 0)
        return st.st_mode & 07777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

CAtomicFile::~CAtomicFile()
{
    Discard();
}

HRESULT CAtomicFile::Open(const std::string& target)
{
    Discard();
    if (target.empty() || target.back() == '/')
        return E_INVALIDARG;
    m_target = target;
    m_temp = target + ".tmp-XXXXXX";
    m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
    if (m_fd < 0) {
        HRESULT hr = HResultFromErrno(errno);
        m_temp.clear();
        return hr;
    }
    ::fchmod(m_fd, TargetMode(target));
    return S_OK;
}

bool CAtomicFile::Write(const void* data, size_t size)
{
    return WriteAll(m_fd, data, size);
}

HRESULT CAtomicFile::Commit(bool replace)
{
    if (m_fd < 0)
        return E_UNEXPECTED;
    HRESULT hr = S_OK;
    if (::fsync(m_fd) != 0 && errno != EINVAL)
        hr = HResultFromErrno(errno);
    if (::close(m_fd) != 0 && SUCCEEDED(hr))
        hr = HResultFromErrno(errno);
    m_fd = -1;
    if (SUCCEEDED(hr) && replace && ::rename(m_temp.c_str(), m_target.c_str()) != 0)
        hr = HResultFromErrno(errno);
    if (SUCCEEDED(hr) && !replace && ::link(m_temp.c_str(), m_target.c_str()) != 0)
        hr = HResultFromErrno(errno);
    if (FAILED(hr) || !replace)
        ::unlink(m_temp.c_str());
    m_temp.clear();
    return hr;
}

void CAtomicFile::Discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
    m_temp.clear();
}
