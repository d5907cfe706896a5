// Fails the last step of every atomic save while it lives, as a broken
// disk would, and counts the attempts: a file saved through the atomic
// writer then stays as it was, one written in place does not.
#pragma once

#include "platform/win/AtomicFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class FailingRename {
public:
    FailingRename()
        : m_before(CAtomicFile::SetPlacingCalls({&Fail, CAtomicFile::SystemPlacingCalls().syncFolder}))
    {
        s_attempts = 0;
    }
    ~FailingRename() { CAtomicFile::SetPlacingCalls(m_before); }
    FailingRename(const FailingRename&) = delete;
    FailingRename& operator=(const FailingRename&) = delete;

    static int Attempts() { return s_attempts; }

private:
    static int Fail(const char*, const char*)
    {
        ++s_attempts;
        errno = EIO;
        return -1;
    }

    static inline std::atomic<int> s_attempts{0};
    CAtomicFile::PlacingCalls m_before;
};

// The file holds the bytes it held, and its folder no temporary file of it.
inline ::testing::AssertionResult KeptWhole(const std::string& path, const std::string& before)
{
    std::ifstream in(path, std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), {});
    if (now != before)
        return ::testing::AssertionFailure() << path << " changed: " << now.size() << " bytes, " << before.size()
                                             << " before";
    const std::filesystem::path file(path);
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().rfind(file.filename().string() + ".tmp-", 0) == 0)
            return ::testing::AssertionFailure() << entry.path() << " was left behind";
    return ::testing::AssertionSuccess();
}

inline std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}
