// A file system of a few kilobytes mounted on a new folder, where a write
// that needs more runs out of room as on a full disk; unmounted with the
// object. Mounting needs root: where it is refused, Mounted() is false.
#pragma once

#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

class SmallFileSystem {
public:
    explicit SmallFileSystem(int kilobytes)
    {
        m_mounted = std::system(("mount -t tmpfs -o size=" + std::to_string(kilobytes) + "k melodara-small '" +
                                 m_dir.path() + "' 2>/dev/null")
                                    .c_str()) == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            std::system(("umount '" + m_dir.path() + "' 2>/dev/null").c_str());
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool Mounted() const { return m_mounted; }
    const std::string& path() const { return m_dir.path(); }
    std::string file(const std::string& name) const { return m_dir.file(name); }
    // The names in the folder.
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
            names.insert(entry.path().filename().string());
        return names;
    }

private:
    TempDir m_dir;
    bool m_mounted = false;
};
