/*
 * Keeps a registry tree in memory as a mirror of one text file that several processes may read and
 * replace. Reads take the store's mutex, reload the tree if the file's identity has changed, and
 * look up the key. Writes also take a lock file shared between processes, reload, change the tree
 * in memory and save it whole as a new file. A file that cannot be read or parsed sets
 * m_loadError, which makes writes fail and leaves the file alone. StoreFor hands out one store per
 * path, so the process's threads share its mutex and tree.
 */
#include "platform/win/RegistryStore.h"

#include "platform/win/RegistryChangeWaiter.h"

#include "platform/win/AtomicFile.h"
#include "platform/win/ErrorText.h"
#include "platform/win/FileIo.h"

#include "platform/win/RegFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<RegistryReporter> g_reporter{nullptr};

LONG ErrorFromErrno(int error)
{
    return (error == EACCES || error == EPERM || error == EROFS) ? ERROR_ACCESS_DENIED : ERROR_REGISTRY_IO_FAILED;
}

long long Nanoseconds(const timespec& t)
{
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A relative value is treated as unset, so the file's place does not depend on the current folder.
std::string EnvironmentFolder(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string HomeFolder()
{
    std::string home = EnvironmentFolder("HOME");
    if (home.empty()) {
        const passwd* pw = ::getpwuid(::getuid());
        if (pw && pw->pw_dir)
            home = pw->pw_dir;
    }
    return home;
}


// The file a path finally names: symbolic links at its end are followed,
// so a save replaces the link's target in the target's own folder.
bool FollowLinks(std::string& path)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        // A path that lstat cannot find also ends the walk, since the first save has to create the
        // file.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096), '\0');
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0)
            return false;
        target.resize(static_cast<size_t>(n));
        // A relative target counts from the link's own folder: "/a/b" pointing to "c/d" becomes
        // "/a/c/d".
        path = target[0] == '/' ? target : FolderOf(path) + "/" + target;
    }
    return false;
}

// A file the user made read-only (no write bit at all, which also stops
// root) or may not write is not replaced.
bool MayReplace(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    return (st.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
}

// The file a save of path would replace (through links), or the reason a
// save would be refused: a read-only file or a folder that takes no new file.
LONG ReplaceableTarget(const std::string& path, std::string& target)
{
    target = path;
    if (!FollowLinks(target))
        return ERROR_REGISTRY_IO_FAILED;
    if (!MayReplace(target) || ::access(FolderOf(target).c_str(), W_OK) != 0)
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

void SyncFolder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The write lock of a tree: an flock lock on its lock file, held for the
// object's life. A read descriptor is enough for flock, so a lock file made
// by another user of the folder does not stand in the way.
class FileLock {
public:
    FileLock(const std::string& path, mode_t mode)
        : m_fd(OpenRegularFile(path, O_RDONLY | O_CREAT, mode))
    {
        // rc stays -1 when the open failed, so errno from the open is turned into m_error just
        // like one from flock. A signal only restarts the wait.
        int rc = -1;
        while (m_fd >= 0 && (rc = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc != 0)
            m_error = ErrorFromErrno(errno);
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing drops the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    LONG Error() const { return m_error; }

private:
    int m_fd;
    LONG m_error = ERROR_SUCCESS;
};

// Builds a text to compare with an earlier one, holding just the watched parts. With names and
// subtree set, a lone empty sub-key A gives "[A]", "{" and "}" on separate lines; the braces show
// which level an entry belongs to.
void Describe(const RegistryKey& key, bool subtree, bool names, bool values, std::string& text)
{
    if (values)
        for (const RegValue& value : key.Values()) {
            text += value.name + '\0' + std::to_string(value.type) + ':';
            text.append(value.data.begin(), value.data.end());
            text += '\n';
        }
    for (const RegistryKey* sub : key.SubKeys()) {
        if (names)
            text += '[' + sub->Name() + "]\n";
        if (subtree) {
            text += "{\n";
            Describe(*sub, subtree, names, values, text);
            text += "}\n";
        }
    }
}

// The map keeps its stores until the process ends. rootName and access count only when a path is
// first asked for.
std::shared_ptr<RegistryStore> StoreFor(const std::string& path, const char* rootName, RegistryStore::Access access)
{
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<RegistryStore>> stores;
    std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<RegistryStore>& store = stores[path];
    if (!store)
        store = std::make_shared<RegistryStore>(path, rootName, access);
    return store;
}

} // namespace

void SetRegistryReporter(RegistryReporter reporter)
{
    g_reporter = reporter;
}

RegistryStore::RegistryStore(std::string filePath, std::string rootName, Access access)
    : m_path(std::move(filePath)), m_rootName(std::move(rootName)), m_access(access)
{
}

std::string RegistryStore::UserFilePath()
{
    std::string config = EnvironmentFolder("XDG_CONFIG_HOME");
    if (config.empty())
        config = HomeFolder() + "/.config";
    return config + "/melodara/user.reg";
}

std::string RegistryStore::MachineFilePath()
{
    std::string folder = EnvironmentFolder("MELODARA_MACHINE_DIR");
    return (folder.empty() ? std::string("/etc/melodara") : folder) + "/machine.reg";
}

std::shared_ptr<RegistryStore> RegistryStore::User()
{
    return StoreFor(UserFilePath(), "HKEY_CURRENT_USER", Access::Private);
}

std::shared_ptr<RegistryStore> RegistryStore::Machine()
{
    return StoreFor(MachineFilePath(), "HKEY_LOCAL_MACHINE", Access::Shared);
}

// Load and Save call this with m_mutex held, so the reporter must not use the same store: it would
// wait for a mutex its own thread holds.
void RegistryStore::Report(RegistryReport kind, const std::string& text)
{
    // A file that stays damaged is told about once.
    if (text == m_lastReport)
        return;
    m_lastReport = text;
    RegistryReporter reporter = g_reporter;
    if (reporter)
        reporter(kind, text.c_str());
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

// A replaced file normally shows a new inode; size and both times catch an edit in place, the
// change time even when the modification time was set back.
RegistryStore::FileId RegistryStore::IdOf(const struct stat& st)
{
    return {true, st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

// Needs m_mutex held. A missing file leaves id at its default, as Load does with m_id, so it is
// not loaded again until a file appears.
void RegistryStore::Refresh()
{
    struct stat st;
    FileId id;
    if (::stat(m_path.c_str(), &st) == 0)
        id = IdOf(st);
    if (!m_loaded || !(id == m_id))
        Load();
}

void RegistryStore::Load()
{
    m_root = RegistryKey();
    m_savedText.clear();
    m_loaded = true;
    m_loadError = ERROR_SUCCESS;
    m_id = FileId();
    auto unreadable = [this](int error) {
        m_loadError = ErrorFromErrno(error);
        Report(RegistryReport::Unusable, "registry file " + m_path + " cannot be read (" +
               (error == EINVAL ? "not a regular file" : std::strerror(error)) + "); changes to it are refused");
    };
    int fd = OpenRegularFile(m_path, O_RDONLY);
    if (fd < 0) {
        if (errno != ENOENT)
            unreadable(errno);
        return;
    }
    struct stat st;
    std::string text;
    bool read = ::fstat(fd, &st) == 0 && ReadAll(fd, text);
    // Saved because close may change errno before it is reported.
    int readErrno = errno;
    ::close(fd);
    if (!read) {
        unreadable(readErrno);
        return;
    }
    // Taken from the open descriptor, not the path: if the file is replaced while it is read, the
    // next Refresh sees another identity and loads the new one. A damaged file gets its identity
    // too, so it is parsed again only after it changes.
    m_id = IdOf(st);
    RegParseError error = ParseRegFile(text, m_rootName, m_root);
    // Holds the tree's own formatting, not the file's bytes, so that Write compares like with
    // like: a hand-edited file with another layout is not rewritten while the tree stays the same.
    if (error.line == 0)
        m_savedText = FormatRegFile(m_root, m_rootName);
    if (error.line != 0) {
        // This stops writes; reads do not look at it and go on with what m_root holds.
        m_loadError = ERROR_REGISTRY_CORRUPT;
        Report(RegistryReport::Unusable, "registry file " + m_path + " is damaged at line " + std::to_string(error.line) + ": " +
               error.message + "; it is kept as it is and changes to it are refused until it is mended");
    }
}

LONG RegistryStore::LoadError()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Refresh();
    return m_loadError;
}

LONG RegistryStore::EnsureFolder()
{
    mode_t mode = m_access == Access::Private ? 0700 : 0755;
    std::string folder = FolderOf(m_path);
    // Creates the missing levels from the top: for "/etc/x" first "/etc", then "/etc/x". The
    // search starts at 1 to skip the leading slash, and a folder already there is fine.
    for (size_t pos = folder.find('/', 1);; pos = folder.find('/', pos + 1)) {
        std::string part = folder.substr(0, pos);
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return ErrorFromErrno(errno);
        if (pos == std::string::npos)
            return ERROR_SUCCESS;
    }
}

LONG RegistryStore::Save(const std::string& text)
{
    std::string target;
    if (LONG refused = ReplaceableTarget(m_path, target); refused != ERROR_SUCCESS)
        return refused;
    // Under the tree's lock: any temporary file is one a killed save left.
    CAtomicFile::RemoveLeftovers(target);
    CAtomicFile file;
    HRESULT hr = file.Open(target);
    // The mode is set explicitly, whatever the umask, and before any settings are written.
    if (SUCCEEDED(hr) && ::fchmod(file.Descriptor(), m_access == Access::Private ? 0600 : 0644) != 0)
        hr = HResultFromErrno(errno);
    if (SUCCEEDED(hr) && !file.Write(text.data(), text.size()))
        hr = HResultFromErrno(errno);
    if (SUCCEEDED(hr))
        hr = file.Commit();
    if (FAILED(hr)) {
        // Every save fails while the disk stays full: it is told about once.
        if (hr == HResultFromErrno(ENOSPC))
            Report(RegistryReport::DiskFull, m_path + ": the settings could not be saved: the disk is full");
        return hr == E_ACCESSDENIED ? ERROR_ACCESS_DENIED : ERROR_REGISTRY_IO_FAILED;
    }
    // After a good save the same trouble counts as new and is reported again.
    m_lastReport.clear();
    SyncFolder(FolderOf(target));
    // Waiters register under the store's path, so m_path is passed even when a link led to another
    // target.
    RegistryChangeWaiter::FileSaved(m_path);
    return ERROR_SUCCESS;
}

// The change runs under both locks and must leave the tree untouched when it returns an error,
// because nothing is saved or reloaded then.
template <typename Change> LONG RegistryStore::Write(Change change)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    LONG result = EnsureFolder();
    if (result != ERROR_SUCCESS)
        return result;
    // A separate file is locked because saving replaces the registry file: a lock on the old one
    // would not hold back a process that opens the new one.
    FileLock fileLock(m_path + ".lock", m_access == Access::Private ? 0600 : 0644);
    if (fileLock.Error() != ERROR_SUCCESS)
        return fileLock.Error();
    // Must come after the lock is taken: refreshing earlier could miss another process's save made
    // in between, and this save would then undo it.
    Refresh();
    if (m_loadError != ERROR_SUCCESS)
        return m_loadError;
    result = change();
    if (result != ERROR_SUCCESS)
        return result;
    // A change that leaves the tree as the file holds it is not written,
    // but answers as a save would, so a write still probes the access.
    std::string text = FormatRegFile(m_root, m_rootName);
    if (m_id.exists && text == m_savedText) {
        std::string target;
        return ReplaceableTarget(m_path, target);
    }
    result = Save(text);
    if (result == ERROR_SUCCESS)
        m_savedText = std::move(text);
    // Still under the lock, no other writer can have replaced the file:
    // the tree in memory is the file's. After a failure the next operation
    // reads the file as it now is.
    struct stat st;
    if (result == ERROR_SUCCESS && ::stat(m_path.c_str(), &st) == 0)
        m_id = IdOf(st);
    else
        m_loaded = false;
    return result;
}

// The missing argument is the error for an absent key: opening reports ERROR_FILE_NOT_FOUND, while
// work on an open handle's key reports ERROR_KEY_DELETED.
RegistryKey* RegistryStore::FindKey(const std::string& path, LONG& error, LONG missing)
{
    std::vector<std::string> names;
    if (!SplitRegPath(path, names)) {
        error = ERROR_BAD_PATHNAME;
        return nullptr;
    }
    RegistryKey* key = m_root.Find(names);
    error = key ? ERROR_SUCCESS : missing;
    return key;
}

LONG RegistryStore::OpenKey(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Refresh();
    LONG error;
    FindKey(path, error, ERROR_FILE_NOT_FOUND);
    return error;
}

LONG RegistryStore::CreateKey(const std::string& path, bool* created)
{
    std::vector<std::string> names;
    if (!SplitRegPath(path, names) || names.size() > kMaxRegKeyDepth)
        return ERROR_BAD_PATHNAME;
    {
        // An existing key is answered without the lock file, so opening it works where the folder
        // cannot be written. The mutex is released before Write, which takes it itself.
        std::lock_guard<std::mutex> lock(m_mutex);
        Refresh();
        if (m_root.Find(names)) {
            if (created)
                *created = false;
            return ERROR_SUCCESS;
        }
    }
    // The walk starts over from the root, since another thread or process may have made part of
    // the path after the look above. The created flag is filled in before the save, so it counts
    // only when Write succeeds.
    return Write([&] {
        bool isNew = false;
        RegistryKey* key = &m_root;
        for (const std::string& name : names)
            key = &key->AddSubKey(name, &isNew);
        if (created)
            *created = isNew;
        return ERROR_SUCCESS;
    });
}

LONG RegistryStore::DeleteKey(const std::string& path)
{
    std::vector<std::string> names;
    if (!SplitRegPath(path, names))
        return ERROR_BAD_PATHNAME;
    if (names.empty())
        return ERROR_ACCESS_DENIED;
    std::string leaf = names.back();
    names.pop_back();
    return Write([&] {
        RegistryKey* parent = m_root.Find(names);
        RegistryKey* key = parent ? parent->FindSubKey(leaf) : nullptr;
        if (!key)
            return ERROR_FILE_NOT_FOUND;
        if (key->HasSubKeys())
            return ERROR_ACCESS_DENIED;
        parent->RemoveSubKey(leaf);
        return ERROR_SUCCESS;
    });
}

// The callback runs under m_mutex and has to copy out what it needs, since a later reload replaces
// the tree it points into.
template <typename Read> LONG RegistryStore::ReadKey(const std::string& path, Read read)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Refresh();
    LONG error;
    RegistryKey* key = FindKey(path, error, ERROR_KEY_DELETED);
    return key ? read(*key) : error;
}

LONG RegistryStore::QueryValue(const std::string& path, const std::string& name, RegValue& value)
{
    return ReadKey(path, [&](RegistryKey& key) {
        const RegValue* found = key.FindValue(name);
        if (!found)
            return ERROR_FILE_NOT_FOUND;
        value = *found;
        return ERROR_SUCCESS;
    });
}

LONG RegistryStore::SetValue(const std::string& path, RegValue value)
{
    if (!IsValidRegValueName(value.name))
        return ERROR_INVALID_PARAMETER;
    return Write([&] {
        LONG error;
        RegistryKey* key = FindKey(path, error, ERROR_KEY_DELETED);
        if (!key)
            return error;
        key->SetValue(std::move(value));
        return ERROR_SUCCESS;
    });
}

LONG RegistryStore::DeleteValue(const std::string& path, const std::string& name)
{
    return Write([&] {
        LONG error;
        RegistryKey* key = FindKey(path, error, ERROR_KEY_DELETED);
        if (!key)
            return error;
        // A missing value returns an error, so Write saves nothing and wakes no waiter.
        return key->RemoveValue(name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

LONG RegistryStore::EnumKey(const std::string& path, DWORD index, std::string& name)
{
    return ReadKey(path, [&](RegistryKey& key) {
        // The index refers to the tree at this moment: after the sub-key at 0 is deleted, the
        // former 1 is found at 0, so a loop that deletes must not step forward.
        std::vector<const RegistryKey*> subKeys = key.SubKeys();
        if (index >= subKeys.size())
            return ERROR_NO_MORE_ITEMS;
        name = subKeys[index]->Name();
        return ERROR_SUCCESS;
    });
}

LONG RegistryStore::EnumValue(const std::string& path, DWORD index, RegValue& value)
{
    return ReadKey(path, [&](RegistryKey& key) {
        if (index >= key.Values().size())
            return ERROR_NO_MORE_ITEMS;
        value = key.Values()[index];
        return ERROR_SUCCESS;
    });
}

LONG RegistryStore::DescribeKey(const std::string& path, bool subtree, bool names, bool values, std::string& text)
{
    return ReadKey(path, [&](RegistryKey& key) {
        // Cleared only once the key is found, so on an error text keeps its earlier content.
        text.clear();
        Describe(key, subtree, names, values, text);
        return ERROR_SUCCESS;
    });
}
