// A named block of memory shared by the processes of one user: a POSIX
// shared-memory object, private to the user, removed by its last user.
// The object's name is chosen by its first user and kept in the lock file
// in the private runtime folder, so the block and the lock that decides
// who removes it always belong to the same folder, and an object someone
// else made under a name is never used. A block whose users were all
// killed is removed by the next first user.
#pragma once

#include "platform/win/WinTypes.h"

#include <cstddef>
#include <string>

class CSharedMemoryObject {
public:
    CSharedMemoryObject() = default;
    ~CSharedMemoryObject() { Close(); }
    CSharedMemoryObject(const CSharedMemoryObject&) = delete;
    CSharedMemoryObject& operator=(const CSharedMemoryObject&) = delete;

    // Creates the object zero-filled or opens the one that exists (existed
    // tells which) and maps it. E_FAIL when it cannot be had.
    HRESULT Open(const std::string& name, std::size_t size, bool& existed);
    // Unmaps; the last process to close removes the object.
    void Close();

    void* Data() const { return m_view; }
    std::size_t Size() const { return m_size; }

    // The name of the object in use (tests).
    const std::string& ObjectName() const { return m_shmName; }

private:
    HRESULT OpenLocked(const std::string& name, std::size_t size, bool& existed);
    void RemoveLeftover();
    void CloseLocks();

    std::string m_shmName;
    int m_initFd = -1; // held alone while a user opens or closes
    int m_lockFd = -1; // held shared by every user; holds the object's name
    void* m_view = nullptr;
    std::size_t m_size = 0;
};
