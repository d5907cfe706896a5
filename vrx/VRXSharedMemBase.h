// A named shared-memory block of fixed length.
#pragma once

#include "platform/win/SharedMemory.h"
#include "platform/win/WinTypes.h"

#include <string>

class CVRXSharedMemBase {
public:
    CVRXSharedMemBase(const std::string& name, DWORD length) : m_strName(name), m_dwLength(length) {}
    virtual ~CVRXSharedMemBase() { Unmap(); }
    CVRXSharedMemBase(const CVRXSharedMemBase&) = delete;
    CVRXSharedMemBase& operator=(const CVRXSharedMemBase&) = delete;

    // Creates (zero-filled) or opens the block and maps it.
    HRESULT Map();
    HRESULT Unmap();

    bool IsMapped() const { return m_pView != nullptr; }
    BYTE* View() const { return m_pView; }
    DWORD Length() const { return m_dwLength; }
    const std::string& Name() const { return m_strName; }
    // Whether the block existed before this process mapped it.
    bool Existed() const { return m_bExisted; }

protected:
    std::string m_strName;
    CSharedMemoryObject m_mapping;
    BYTE* m_pView = nullptr;
    DWORD m_dwLength;
    bool m_bExisted = false;
};
