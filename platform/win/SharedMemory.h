// A named block of memory shared by the processes of one user: a POSIX
// shared-memory object, private to the user, removed by its last user.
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

private:
    HRESULT OpenLocked(std::size_t size, bool& existed);

    std::string m_shmName;
    int m_lockFd = -1;
    void* m_view = nullptr;
    std::size_t m_size = 0;
};
