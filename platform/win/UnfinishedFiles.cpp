#include "platform/win/UnfinishedFiles.h"

#include "platform/win/AtomicFile.h"
#include "platform/win/FileIo.h"
#include "platform/win/SpecialFolders.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

std::atomic<unsigned> g_counter{0};

bool MakeFolder(const std::string& folder)
{
    std::string path;
    for (std::size_t at = 1; at != std::string::npos; at = folder.find('/', at + 1)) {
        path = folder.substr(0, at);
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// The process of a note's name ("<pid>.<counter>"); 0 when it names none.
pid_t NotedProcess(const std::string& name)
{
    char* end = nullptr;
    const long pid = std::strtol(name.c_str(), &end, 10);
    return end && *end == '.' && pid > 0 ? pid_t(pid) : 0;
}

bool Runs(pid_t pid)
{
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM;
}

constexpr char kTemporary = 'T', kScratch = 'S', kImage = 'I';

// What a note names: its kind and path; an empty path when the note was
// cut short.
std::pair<char, std::string> Noted(const std::string& note)
{
    const int fd = OpenRegularFile(note, O_RDONLY);
    if (fd < 0)
        return {};
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof(buffer))) > 0 && text.size() < 65536)
        text.append(buffer, std::size_t(got));
    ::close(fd);
    if (text.size() < 4 || text[1] != '/' || text.back() != '\n')
        return {};
    return {text[0], text.substr(1, text.size() - 2)};
}

} // namespace

std::string CUnfinishedFile::Folder()
{
    return GetXdgBaseFolder("XDG_STATE_HOME", ".local/state") + "melodara/unfinished/";
}

bool CUnfinishedFile::Note(const std::string& target)
{
    return Write(kTemporary, target);
}

bool CUnfinishedFile::NoteScratch(const std::string& path)
{
    return Write(kScratch, path);
}

bool CUnfinishedFile::NoteImage(const std::string& image)
{
    return Write(kImage, image);
}

bool CUnfinishedFile::Write(char kind, const std::string& target)
{
    Drop();
    const std::string folder = Folder();
    if (target.empty() || target.front() != '/' || !MakeFolder(folder))
        return false;
    const std::string note = folder + std::to_string(::getpid()) + "." + std::to_string(++g_counter);
    const int fd = ::open(note.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // The note is read only when whole: its line ends it.
    const bool written = WriteAll(fd, kind + target + "\n");
    ::close(fd);
    if (!written) {
        ::unlink(note.c_str());
        return false;
    }
    m_note = note;
    return true;
}

void CUnfinishedFile::Drop()
{
    if (!m_note.empty())
        ::unlink(m_note.c_str());
    m_note.clear();
}

void CUnfinishedFile::RemoveLeftovers()
{
    const std::string folder = Folder();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const pid_t pid = NotedProcess(name);
        if (pid == 0 || Runs(pid))
            continue;
        const auto [kind, path] = Noted(folder + name);
        if (kind == kTemporary || kind == kScratch)
            CAtomicFile::RemoveLeftovers(path);
        if (kind == kScratch)
            ::unlink(path.c_str());
        else if (kind == kImage)
            ::truncate(path.c_str(), 0);
        ::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
    ::closedir(dir);
}
