/*
 * Reads a file's version block into memory and takes the version numbers, language, code page and
 * build time from it. LoadFile does the work; LoadModule and LoadThisModule only find the path for
 * it. The raw block is kept after a load, because GetString searches it again at each call.
 */
#include "vrx/VRXVersionResource.h"

#include "vrx/VRXSystemInfo.h"

#include <cstdio>
#include <cstring>

CVRXVersionResource::CVRXVersionResource()
    : VS_FIXEDFILEINFO{}
{
}

// A new load starts from nothing, so that a failed one leaves no texts of
// an earlier module behind.
void CVRXVersionResource::Clear()
{
    static_cast<VS_FIXEDFILEINFO&>(*this) = VS_FIXEDFILEINFO{};
    m_Block.clear();
    m_nMajor = m_nMinor = m_nFourth = m_nThird = 0;
    m_ullProductVersion = m_ullFileVersion = 0;
    m_strBuildTime.clear();
    m_wLanguage = 0;
    m_wCodePage = 1252;
}

BOOL CVRXVersionResource::LoadFile(const char* path)
{
    Clear();
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSize(path, &handle);
    if (size == 0)
        return FALSE;
    m_Block.resize(size);
    void* fixed = nullptr;
    UINT length = 0;
    // The root query yields the fixed part. If that is absent or too short the block is dropped,
    // so GetString then returns empty texts.
    if (!GetFileVersionInfo(path, handle, size, m_Block.data()) ||
        !VerQueryValue(m_Block.data(), "\\", &fixed, &length) || length < sizeof(VS_FIXEDFILEINFO)) {
        m_Block.clear();
        return FALSE;
    }
    std::memcpy(static_cast<VS_FIXEDFILEINFO*>(this), fixed, sizeof(VS_FIXEDFILEINFO));
    void* translation = nullptr;
    // An entry is two words, language then code page. Without one, the 0 and 1252 from Clear stay.
    if (VerQueryValue(m_Block.data(), "\\VarFileInfo\\Translation", &translation, &length) && length >= 4) {
        std::memcpy(&m_wLanguage, translation, sizeof(WORD));
        std::memcpy(&m_wCodePage, static_cast<BYTE*>(translation) + sizeof(WORD), sizeof(WORD));
    }
    if (dwSignature != VS_FFI_SIGNATURE)
        return FALSE;
    // For example, 0x00050002 and 0x00010007 give major 5, minor 2, third 1 and fourth 7.
    m_nMajor = HIWORD(dwProductVersionMS);
    m_nMinor = LOWORD(dwProductVersionMS);
    m_nFourth = LOWORD(dwProductVersionLS);
    m_nThird = HIWORD(dwProductVersionLS);
    m_ullProductVersion = (static_cast<ULONGLONG>(dwProductVersionMS) << 32) | dwProductVersionLS;
    m_ullFileVersion = (static_cast<ULONGLONG>(dwFileVersionMS) << 32) | dwFileVersionLS;
    // Needs the block, language and code page already in place, since GetString builds its path
    // from them.
    m_strBuildTime = GetString("buildtime");
    return TRUE;
}

BOOL CVRXVersionResource::LoadModule(const char* moduleName)
{
    std::string file = FindModuleFile(moduleName);
    if (file.empty()) {
        Clear();
        return FALSE;
    }
    return LoadFile(file.c_str());
}

BOOL CVRXVersionResource::LoadThisModule()
{
    return LoadFile(GetOwnImagePath().c_str());
}

std::string CVRXVersionResource::GetString(const char* key) const
{
    if (m_Block.empty() || !key)
        return {};
    char path[300];
    // Language 0x0409 with code page 1252 gives the table name 040904e4.
    std::snprintf(path, sizeof(path), "\\StringFileInfo\\%04x%04x\\%s", m_wLanguage, m_wCodePage, key);
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValue(m_Block.data(), path, &value, &length))
        return {};
    return static_cast<const char*>(value);
}
