#include "platform/win/AtomicFile.h"

#include "platform/win/FileIo.h"

#include "platform/win/ErrorText.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kTempMark[] = ".tmp-";
constexpr size_t kSuffixLength = 6;
constexpr char kSuffixChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

int SyncFolder(const char* folder)
{
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return result;
}

std::atomic<decltype(CAtomicFile::PlacingCalls::rename)> g_rename{::rename};
std::atomic<decltype(CAtomicFile::PlacingCalls::syncFolder)> g_syncFolder{SyncFolder};

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A sync the file system cannot do is no failure of the commit.
HRESULT SyncResult(int result)
{
    return result == 0 || errno == EINVAL ? S_OK : HResultFromErrno(errno);
}

// Six letters or digits for a temporary name.
std::string RandomSuffix()
{
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof(kSuffixChars) - 2);
    std::string suffix(kSuffixLength, ' ');
    for (char& c : suffix)
        c = kSuffixChars[pick(random)];
    return suffix;
}

bool IsSuffix(const std::string& name, size_t at)
{
    return name.size() == at + kSuffixLength &&
           name.find_first_not_of(kSuffixChars, at) == std::string::npos;
}

// Calls each with the folder's descriptor and the name of every temporary
// file of the target; each returns false to stop.
template <typename Each>
void ForEachTemporary(const std::string& target, Each each)
{
    size_t slash = target.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    std::string prefix = target.substr(slash == std::string::npos ? 0 : slash + 1) + kTempMark;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) == 0 && IsSuffix(name, prefix.size()) &&
            !each(::dirfd(dir), name))
            break;
    }
    ::closedir(dir);
}

} // namespace

CAtomicFile::~CAtomicFile()
{
    Discard();
}

HRESULT CAtomicFile::Open(const std::string& target)
{
    Discard();
    return Create(target);
}

HRESULT CAtomicFile::Create(const std::string& target)
{
    if (target.empty() || target.back() == '/')
        return E_INVALIDARG;
    m_target = target;
    // The existing target's mode, or the one a new file gets (the umask
    // applies). The umask itself is never touched: other threads may be
    // creating files meanwhile.
    struct stat st;
    bool exists = ::stat(target.c_str(), &st) == 0;
    mode_t mode = exists ? (st.st_mode & 07777) : 0666;
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_temp = target + kTempMark + RandomSuffix();
        m_fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        HRESULT hr = HResultFromErrno(errno);
        m_temp.clear();
        return hr;
    }
    if (exists)
        ::fchmod(m_fd, mode); // bits the umask took away
    return S_OK;
}

HRESULT CAtomicFile::OpenNoted(const std::string& target)
{
    return CreateNoted(target, nullptr);
}

HRESULT CAtomicFile::OpenRecording(const std::string& target, const CUnfinishedFile::Recording& recording)
{
    return CreateNoted(target, &recording);
}

HRESULT CAtomicFile::CreateNoted(const std::string& target, const CUnfinishedFile::Recording* recording)
{
    Discard();
    // Noted once made, by what identifies it: a run killed in between
    // leaves one empty temporary file that no note names.
    const HRESULT hr = Create(target);
    if (FAILED(hr))
        return hr;
    if (recording ? m_note.NoteRecording(m_temp, m_fd, *recording) : m_note.Note(m_temp, m_fd)) {
        if (recording)
            m_recording = *recording;
        return S_OK;
    }
    const int error = errno;
    Discard();
    return HResultFromErrno(error ? error : EIO);
}

bool CAtomicFile::Write(const void* data, size_t size)
{
    return WriteAll(m_fd, data, size);
}

HRESULT CAtomicFile::Commit(bool replace)
{
    return Finish(true, true, replace ? Naming::Replace : Naming::Keep);
}

HRESULT CAtomicFile::CommitSynced()
{
    return Finish(false, true, Naming::Replace);
}

HRESULT CAtomicFile::CommitUnsynced()
{
    return Finish(false, false, Naming::Replace);
}

HRESULT CAtomicFile::CommitRecording(bool syncFolder)
{
    return Finish(false, syncFolder, Naming::Recording);
}

HRESULT CAtomicFile::Finish(bool syncFile, bool syncFolder, Naming naming)
{
    if (m_fd < 0)
        return E_UNEXPECTED;
    const bool closed = syncFile ? SyncAndClose(m_fd) : ::close(m_fd) == 0;
    HRESULT hr = closed ? S_OK : HResultFromErrno(errno);
    m_fd = -1;
    if (SUCCEEDED(hr))
        hr = TakeName(naming);
    if (FAILED(hr) || naming == Naming::Keep)
        ::unlink(m_temp.c_str());
    m_temp.clear();
    m_note.Drop();
    if (SUCCEEDED(hr) && syncFolder)
        hr = SyncResult(g_syncFolder.load()(FolderOf(m_target).c_str()));
    return hr;
}

HRESULT CAtomicFile::TakeName(Naming naming)
{
    switch (naming) {
    case Naming::Replace:
        return g_rename.load()(m_temp.c_str(), m_target.c_str()) == 0 ? S_OK : HResultFromErrno(errno);
    case Naming::Keep:
        return ::link(m_temp.c_str(), m_target.c_str()) == 0 ? S_OK : HResultFromErrno(errno);
    case Naming::Recording: {
        const std::string name = CUnfinishedFile::NameRecording(m_temp, m_recording);
        if (name.empty())
            return HResultFromErrno(errno);
        m_target = name;
        return S_OK;
    }
    }
    return E_UNEXPECTED;
}

void CAtomicFile::Discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
    m_temp.clear();
    m_note.Drop();
}

bool CAtomicFile::Place(const std::string& written, const std::string& target)
{
    if (!SyncFileAt(written) || g_rename.load()(written.c_str(), target.c_str()) != 0)
        return false;
    return SUCCEEDED(SyncResult(g_syncFolder.load()(FolderOf(target).c_str())));
}

CAtomicFile::PlacingCalls CAtomicFile::SetPlacingCalls(PlacingCalls calls)
{
    return {g_rename.exchange(calls.rename), g_syncFolder.exchange(calls.syncFolder)};
}

CAtomicFile::PlacingCalls CAtomicFile::SystemPlacingCalls()
{
    return {::rename, SyncFolder};
}

void CAtomicFile::RemoveLeftovers(const std::string& target)
{
    ForEachTemporary(target, [](int folder, const std::string& name) {
        ::unlinkat(folder, name.c_str(), 0);
        return true;
    });
}

bool CAtomicFile::IsTemporaryOf(const std::string& path, const std::string& target)
{
    const std::string prefix = target + kTempMark;
    return !target.empty() && target.back() != '/' && path.compare(0, prefix.size(), prefix) == 0 &&
           IsSuffix(path, prefix.size());
}

bool CAtomicFile::HasTemporary(const std::string& target)
{
    bool found = false;
    ForEachTemporary(target, [&found](int, const std::string&) { return !(found = true); });
    return found;
}
