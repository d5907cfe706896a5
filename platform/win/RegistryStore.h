// One registry tree kept in a REGEDIT4 text file (RegFile.h).
//
// Every operation first compares the file's identity (device, inode, size,
// modification and change time) with the one last read and reloads when
// another process or store object replaced it. A write takes an flock lock
// on "<file>.lock" beside the file, reloads under the lock, applies the
// change and, when the tree's text differs from the file's, saves at once:
// a temporary file in the same folder, fsync,
// rename over the file, fsync of the folder. Two writers therefore never
// lose each other's values.
//
// A file that cannot be read (damaged, cut short, unreadable) is reported
// once through the registry reporter and kept as it is: reads see what
// could be read of it, and every write fails with ERROR_REGISTRY_CORRUPT
// (ERROR_ACCESS_DENIED when the file may not be read) until the file is
// mended or removed by hand.
//
// Results are Win32 error codes (WinErrors.h). Key paths are relative to
// the tree's root, names separated by backslashes.
#pragma once

#include "platform/win/RegistryTree.h"
#include "platform/win/WinErrors.h"

#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// Receives the store's reports of files it cannot use (one line of text)
// and of saves a full disk refused; without one they go to standard error.
// It is called inside the save, on whatever thread saves.
enum class RegistryReport { Unusable, DiskFull };
using RegistryReporter = void (*)(RegistryReport kind, const char* text);
void SetRegistryReporter(RegistryReporter reporter);

class RegistryStore {
public:
    enum class Access { Private, Shared }; // files 0600 in folders 0700, or 0644 / 0755

    RegistryStore(std::string filePath, std::string rootName, Access access);
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    // The store of the per-user tree and of the machine-wide tree at the
    // files the environment names now ($XDG_CONFIG_HOME/melodara/user.reg,
    // $MELODARA_MACHINE_DIR/machine.reg); one object per file and process.
    static std::shared_ptr<RegistryStore> User();
    static std::shared_ptr<RegistryStore> Machine();
    static std::string UserFilePath();
    static std::string MachineFilePath();

    const std::string& FilePath() const { return m_path; }
    const std::string& RootName() const { return m_rootName; }

    // ERROR_SUCCESS when the key exists, ERROR_FILE_NOT_FOUND otherwise.
    LONG OpenKey(const std::string& path);
    // Makes the key and any missing keys above it; created tells whether
    // the key itself is new.
    LONG CreateKey(const std::string& path, bool* created);
    // ERROR_ACCESS_DENIED when the key has sub-keys; the root cannot go.
    LONG DeleteKey(const std::string& path);

    // Value operations answer ERROR_KEY_DELETED when the key is missing.
    LONG QueryValue(const std::string& path, const std::string& name, RegValue& value);
    LONG SetValue(const std::string& path, RegValue value);
    LONG DeleteValue(const std::string& path, const std::string& name);
    // ERROR_NO_MORE_ITEMS past the last entry.
    LONG EnumKey(const std::string& path, DWORD index, std::string& name);
    LONG EnumValue(const std::string& path, DWORD index, RegValue& value);
    // A text that changes when the key's values (values) or the names of
    // its sub-keys (names) change, with the whole subtree when asked.
    LONG DescribeKey(const std::string& path, bool subtree, bool names, bool values, std::string& text);

    // The reason the file is refused for writing, ERROR_SUCCESS when it is not.
    LONG LoadError();

private:
    struct FileId {
        bool exists = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        long long mtimeNs = 0;
        long long ctimeNs = 0;
        bool operator==(const FileId&) const = default;
    };
    static FileId IdOf(const struct stat& st);
    template <typename Change> LONG Write(Change change);
    template <typename Read> LONG ReadKey(const std::string& path, Read read);

    void Refresh();
    void Load();
    void Report(RegistryReport kind, const std::string& text);
    LONG Save(const std::string& text);
    LONG EnsureFolder();
    RegistryKey* FindKey(const std::string& path, LONG& error, LONG missing);

    std::string m_path;
    std::string m_rootName;
    Access m_access;
    std::mutex m_mutex;
    RegistryKey m_root;
    FileId m_id;
    // The text of the tree as the file holds it, once read or saved.
    std::string m_savedText;
    bool m_loaded = false;
    LONG m_loadError = ERROR_SUCCESS;
    std::string m_lastReport;
};
