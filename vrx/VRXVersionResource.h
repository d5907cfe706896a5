// The version resource of the program or of another module: the fixed
// part, the product and file version numbers, the first translation and
// the strings of the block.
#pragma once

#include "platform/win/VersionInfo.h"
#include "platform/win/WinTypes.h"

#include <string>
#include <vector>

class CVRXVersionResource : public VS_FIXEDFILEINFO {
public:
    CVRXVersionResource();

    // FALSE for a file without a version block (or with a damaged one).
    BOOL LoadFile(const char* path);
    // A loaded module by name; null names the program.
    BOOL LoadModule(const char* moduleName = nullptr);
    BOOL LoadThisModule();
    // "\StringFileInfo\<language><code page>\<key>"; empty when absent.
    std::string GetString(const char* key) const;

    std::vector<BYTE> m_Block; // empty until loaded
    int m_nMajor = 0;          // product version parts
    int m_nMinor = 0;
    int m_nFourth = 0;
    int m_nThird = 0;
    ULONGLONG m_ullProductVersion = 0;
    ULONGLONG m_ullFileVersion = 0;
    std::string m_strBuildTime;
    WORD m_wLanguage = 0;
    WORD m_wCodePage = 1252;

private:
    void Clear();
};
