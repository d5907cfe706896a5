#include "platform/win/UnfinishedFiles.h"

#include "platform/win/AtomicFile.h"
#include "platform/win/FileIo.h"
#include "platform/win/SpecialFolders.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kHeader[] = "melodara-unfinished 1";
constexpr char kFile[] = "file", kFolder[] = "folder", kRecording[] = "recording";
// A note is written under a hidden name and then renamed, so that a note
// under its own name is whole and locked; a hidden one older than this was
// left by a run killed while it wrote it.
constexpr std::time_t kStaleSeconds = 60;
// The most names a recording tries.
constexpr int kMostNumbers = 1000;

std::atomic<CUnfinishedFile::Finisher> g_finisher{nullptr};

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

// The notes' folder, opened without following a symlink and made first
// when `make` says so: only while it is the user's own, and with the
// writing of everyone else taken away (a note there must be the user's
// runs'). -1 with errno otherwise.
int OpenNotesFolder(bool make)
{
    std::string folder = CUnfinishedFile::Folder();
    if (make && !MakeFolder(folder))
        return -1;
    folder.pop_back(); // its "/": a symlink there is not followed
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() &&
        ((st.st_mode & 022) == 0 || ::fchmod(fd, st.st_mode & 07755) == 0))
        return fd;
    ::close(fd);
    errno = EACCES;
    return -1;
}

std::string RandomName()
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kChars) - 2);
    std::string name(12, ' ');
    for (char& c : name)
        c = kChars[pick(random)];
    return name;
}

std::string ReadLineOf(const char* path)
{
    std::string text;
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd >= 0) {
        char buffer[128];
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got > 0)
            text.assign(buffer, std::size_t(got));
        ::close(fd);
    }
    return text.substr(0, text.find('\n'));
}

// This machine and this boot, as a note names them.
const std::string& ThisHost()
{
    static const std::string host = [] {
        char name[256] = {};
        ::gethostname(name, sizeof(name) - 1);
        const std::string machine = ReadLineOf("/etc/machine-id");
        return std::string(name) + (machine.empty() ? "" : "/" + machine);
    }();
    return host;
}

const std::string& ThisBoot()
{
    static const std::string boot = ReadLineOf("/proc/sys/kernel/random/boot_id");
    return boot;
}

// A value on one line: "%", line ends and nothing else escaped.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '%' || c == '\n' || c == '\r') {
            char hex[4];
            std::snprintf(hex, sizeof(hex), "%%%02X", unsigned(static_cast<unsigned char>(c)));
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::string Unescaped(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += char(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// What identifies a file or folder: its device, its inode and, where the
// file system keeps it, its birth time (an inode number is given again to
// the next file made). The type too; false when it cannot be read.
struct Identity {
    std::string text;
    unsigned mode = 0;
    uid_t owner = 0;
};

bool IdentityOf(int fd, const std::string& path, Identity& identity)
{
    struct statx sx;
    constexpr unsigned kWanted = STATX_TYPE | STATX_INO | STATX_UID | STATX_BTIME;
    const int got = fd >= 0 ? ::statx(fd, "", AT_EMPTY_PATH, kWanted, &sx)
                            : ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, kWanted, &sx);
    if (got != 0)
        return false;
    identity.mode = sx.stx_mode;
    identity.owner = sx.stx_uid;
    identity.text = std::to_string(makedev(sx.stx_dev_major, sx.stx_dev_minor)) + " " + std::to_string(sx.stx_ino) +
                    " " +
                    ((sx.stx_mask & STATX_BTIME)
                         ? std::to_string(sx.stx_btime.tv_sec) + "." + std::to_string(sx.stx_btime.tv_nsec)
                         : std::string("-"));
    return true;
}

std::string Opening(const char* kind, const std::string& path, const Identity& identity)
{
    return std::string(kHeader) + "\nhost " + Escaped(ThisHost()) + "\nboot " + ThisBoot() + "\nkind " + kind +
           "\npath " + Escaped(path) + "\nid " + identity.text + "\n";
}

// A note as read: its fields by name, empty when it is not whole.
using Fields = std::map<std::string, std::string>;

Fields Parse(const std::string& text)
{
    Fields fields;
    std::size_t at = 0;
    bool first = true, ended = false;
    while (at < text.size() && !ended) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            return {};
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (first) {
            if (line != kHeader)
                return {};
            first = false;
            continue;
        }
        if (line == "end") {
            ended = true;
            continue;
        }
        const std::size_t space = line.find(' ');
        if (space == std::string::npos)
            return {};
        fields[line.substr(0, space)] = line.substr(space + 1);
    }
    return ended ? fields : Fields{};
}

// Whether the path (or the descriptor) holds the thing the note names, the
// user's own.
bool SameThing(int fd, const std::string& path, const std::string& noted, Identity& identity)
{
    return IdentityOf(fd, path, identity) && identity.text == noted && identity.owner == ::geteuid();
}

// The stem and the extension of a path ("a/b.mp3": "a/b", ".mp3").
std::pair<std::string, std::string> StemAndExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash + 2))
        return {path, ""};
    return {path.substr(0, dot), path.substr(dot)};
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Gives the file its name without replacing anything there; false when no
// name is free.
bool NameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST || (errno != EINVAL && errno != ENOSYS))
        return false;
    // A file system without the flag: a second name, then the first goes.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

std::string TargetOf(const Fields& note)
{
    return Unescaped(note.count("target") ? note.at("target") : "");
}

bool NameRecording(const std::string& path, const Fields& note)
{
    CUnfinishedFile::Recording recording;
    recording.target = TargetOf(note);
    if (note.count("numbering")) {
        const std::string& value = note.at("numbering");
        const std::size_t space = value.find(' ');
        recording.first = std::atoi(value.c_str());
        if (space != std::string::npos)
            recording.numbering = Unescaped(value.substr(space + 1));
    }
    return !CUnfinishedFile::NameRecording(path, recording).empty();
}

// Finishes a recording cut short and names it; false while it cannot be
// (no finisher yet, or no name free), so that its note stays.
bool FinishRecording(const std::string& path, const Fields& note)
{
    const CUnfinishedFile::Finisher finisher = g_finisher.load();
    if (!finisher)
        return false;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT; // gone already: nothing to keep
    Identity identity;
    const bool same = SameThing(fd, path, note.at("id"), identity) && S_ISREG(identity.mode);
    if (same) {
        finisher(fd, note.count("container") ? note.at("container") : "");
        ::fsync(fd);
    }
    ::close(fd);
    if (!same)
        return true; // another file stands there now: it is not the run's
    if (!NameRecording(path, note))
        return false;
    const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

// Whether the recording's file and its target are the pair a recorder
// makes: the file a temporary file beside the absolute target. A note that
// pairs them otherwise names nothing.
bool IsRecordingPair(const std::string& path, const std::string& target)
{
    return !target.empty() && target.front() == '/' && CAtomicFile::IsTemporaryOf(path, target);
}

// Acts on the note of a run that is gone; false when the note must stay.
bool ActOn(const Fields& note)
{
    const std::string path = Unescaped(note.count("path") ? note.at("path") : "");
    const std::string kind = note.count("kind") ? note.at("kind") : "";
    if (path.empty() || path.front() != '/' || !note.count("id"))
        return true;
    Identity identity;
    if (!SameThing(-1, path, note.at("id"), identity))
        return true; // gone, or no longer what the run made
    if (kind == kFile && S_ISREG(identity.mode))
        ::unlink(path.c_str());
    else if (kind == kFolder && S_ISDIR(identity.mode))
        ::rmdir(path.c_str()); // only when empty
    else if (kind == kRecording && S_ISREG(identity.mode) && IsRecordingPair(path, TargetOf(note)))
        return FinishRecording(path, note);
    return true;
}

// Reads a note; bounded, as anything could lie in the folder.
std::string ReadNote(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while (text.size() < 65536 && (got = ::read(fd, buffer, sizeof(buffer))) > 0)
        text.append(buffer, std::size_t(got));
    return text;
}

struct Leftover {
    std::string name;
    int fd;
    Fields note;
};

} // namespace

std::string CUnfinishedFile::Folder()
{
    return GetXdgBaseFolder("XDG_STATE_HOME", ".local/state") + "melodara/unfinished/";
}

std::string CUnfinishedFile::NameRecording(const std::string& path, const Recording& recording)
{
    // One number and nothing else the printing would read, and no other
    // folder.
    std::string numbering = recording.numbering;
    const std::size_t mark = numbering.find("%d");
    if (mark == std::string::npos || numbering.find('%', mark + 2) != std::string::npos ||
        numbering.find('%') != mark || numbering.find('/') != std::string::npos)
        numbering = "(%d)";
    const auto [stem, extension] = StemAndExtension(recording.target);
    std::string name = recording.target;
    for (int tries = 0, number = recording.first; tries <= kMostNumbers; ++tries, ++number) {
        if (NameWithoutReplacing(path, name))
            return name;
        if (errno != EEXIST)
            return "";
        char text[64];
        std::snprintf(text, sizeof(text), numbering.c_str(), number);
        name = stem + text + extension;
    }
    return "";
}

void CUnfinishedFile::SetRecordingFinisher(Finisher finisher)
{
    g_finisher = finisher;
}

bool CUnfinishedFile::Note(const std::string& path, int fd)
{
    Identity identity;
    if (path.empty() || path.front() != '/') {
        errno = EINVAL;
        return false;
    }
    if (!IdentityOf(fd, path, identity))
        return false;
    return Write(Opening(S_ISDIR(identity.mode) ? kFolder : kFile, path, identity) + "end\n", false);
}

bool CUnfinishedFile::NoteRecording(const std::string& path, int fd, const Recording& recording)
{
    Identity identity;
    if (path.empty() || path.front() != '/' || recording.target.empty() || recording.target.front() != '/' ||
        fd < 0) {
        errno = EINVAL;
        return false;
    }
    if (!IdentityOf(fd, path, identity))
        return false;
    return Write(Opening(kRecording, path, identity) + "target " + Escaped(recording.target) + "\ncontainer " +
                     Escaped(recording.container) + "\nnumbering " + std::to_string(recording.first) + " " +
                     Escaped(recording.numbering) + "\nend\n",
                 true);
}

bool CUnfinishedFile::Write(const std::string& text, bool durable)
{
    const int folder = OpenNotesFolder(true);
    if (folder < 0)
        return false;
    const bool written = WriteIn(folder, text, durable);
    const int error = errno;
    ::close(folder);
    errno = error;
    return written;
}

bool CUnfinishedFile::WriteIn(int folder, const std::string& text, bool durable)
{
    std::string name;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        name = std::to_string(::getpid()) + "." + RandomName();
        fd = ::openat(folder, ("." + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    // What went wrong stays in errno; the note goes under the name it has.
    const auto fail = [&](const std::string& entry) {
        const int error = errno;
        ::unlinkat(folder, entry.c_str(), 0);
        ::close(fd);
        errno = error;
        return false;
    };
    // Locked before it takes its name: a note under its name is whole, and
    // its lock says whether its run lives. A durable note (a recording's,
    // which outlasts a power cut) is on the disk, under its name, before
    // its run relies on it.
    if (::flock(fd, LOCK_EX) != 0 && errno != ENOLCK && errno != EINVAL && errno != EOPNOTSUPP)
        return fail("." + name);
    if (!WriteAll(fd, text) || (durable && !SyncDescriptor(fd)) ||
        ::renameat(folder, ("." + name).c_str(), folder, name.c_str()) != 0)
        return fail("." + name);
    if (durable && !SyncDescriptor(folder))
        return fail(name);
    Drop();
    m_note = Folder() + name;
    m_fd = fd;
    return true;
}

void CUnfinishedFile::Drop()
{
    // The note goes before its lock: no clean-up sees it unlocked.
    if (!m_note.empty())
        ::unlink(m_note.c_str());
    if (m_fd >= 0)
        ::close(m_fd);
    m_note.clear();
    m_fd = -1;
}

void CUnfinishedFile::RemoveLeftovers()
{
    const int folder = OpenNotesFolder(false);
    DIR* dir = folder < 0 ? nullptr : ::fdopendir(folder);
    if (!dir) {
        if (folder >= 0)
            ::close(folder);
        return;
    }
    const int at = ::dirfd(dir);
    std::vector<Leftover> gone;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const int fd = ::openat(at, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Only the user's own notes: another's names nothing of the user's.
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            ::close(fd);
            continue;
        }
        // Locked by us: its run is gone. Held by another: its run lives.
        // Neither (a file system that keeps no locks): only a boot since
        // tells that the run is gone.
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if ((!locked && errno == EWOULDBLOCK) || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd); // a run holds it, or dropped it meanwhile
            continue;
        }
        if (name.front() == '.') { // a note its run never finished writing
            if (locked && st.st_mtime + kStaleSeconds < std::time(nullptr))
                ::unlinkat(at, name.c_str(), 0);
            ::close(fd);
            continue;
        }
        Fields note = Parse(ReadNote(fd));
        const bool ours = note.empty() || Unescaped(note["host"]) == ThisHost();
        const bool runGone = locked || note.empty() || note["boot"] != ThisBoot();
        if (!ours || !runGone) {
            ::close(fd);
            continue;
        }
        gone.push_back({name, fd, std::move(note)});
    }
    // Files before folders, and a folder before the folder it lies in.
    auto depth = [](const Leftover& l) {
        const auto kind = l.note.find("kind");
        const bool folderNote = kind != l.note.end() && kind->second == kFolder;
        const auto path = l.note.find("path");
        return folderNote ? (path == l.note.end() ? 0 : path->second.size()) : std::string::npos;
    };
    std::stable_sort(gone.begin(), gone.end(), [&](const Leftover& a, const Leftover& b) { return depth(a) > depth(b); });
    for (Leftover& leftover : gone) {
        // A note that does not read names nothing: only the note goes.
        if (leftover.note.empty() || ActOn(leftover.note))
            ::unlinkat(at, leftover.name.c_str(), 0);
        ::close(leftover.fd);
    }
    ::closedir(dir);
}

bool CMadeFolders::Make(const std::string& folder)
{
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty() || path.front() != '/') {
        errno = EINVAL;
        return false;
    }
    // The folders it lacks, from the outermost.
    std::vector<std::string> missing;
    struct stat st;
    for (std::string at = path; at.size() > 1 && ::lstat(at.c_str(), &st) != 0; at = FolderOf(at))
        missing.push_back(at);
    for (auto made = missing.rbegin(); made != missing.rend(); ++made) {
        if (::mkdir(made->c_str(), 0777) != 0) {
            if (errno == EEXIST)
                continue; // made meanwhile by someone else: not ours
            return false;
        }
        auto note = std::make_unique<CUnfinishedFile>();
        if (!note->Note(*made)) {
            const int error = errno;
            ::rmdir(made->c_str());
            errno = error;
            return false;
        }
        m_made.push_back({*made, std::move(note)});
    }
    if (::stat(path.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

void CMadeFolders::Release()
{
    for (auto made = m_made.rbegin(); made != m_made.rend(); ++made)
        ::rmdir(made->path.c_str()); // only when empty
    m_made.clear();
}
