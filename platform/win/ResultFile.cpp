/*
 * Lets a job write either to a temporary file that later takes the target's name, or straight to a
 * device. OpenNoted makes the choice and puts the path to write in m_path; the commit methods tell
 * the two cases apart by whether m_file is open, and have nothing to rename for a device. The
 * caller opens, writes to Path and closes its writer before it commits.
 */
#include "platform/win/ResultFile.h"

#include "platform/win/ErrorText.h"

#include <cerrno>
#include <sys/stat.h>

namespace {

enum class Target { Replaced, WrittenItself, Refused };

// A device (/dev/null) is written itself; a FIFO or a socket, whose open
// would wait for a peer, is refused.
Target KindOf(const std::string& target)
{
    struct stat st;
    // A target that cannot be examined, such as one not there yet, takes the ordinary route, and
    // opening the temporary file reports what is wrong.
    if (::stat(target.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return Target::Replaced;
    return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ? Target::Refused : Target::WrittenItself;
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
    // Drops a result left open earlier, so that a device opened now is not committed through the
    // old m_file.
    Discard();
    switch (KindOf(target)) {
    case Target::Refused:
        errno = EINVAL;
        return HResultFromErrno(EINVAL);
    case Target::WrittenItself:
        m_path = target;
        return S_OK;
    case Target::Replaced:
        break;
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
    // The name is read back only after the commit, which may have settled on a numbered one; a
    // failure leaves name alone.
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
