// The table of the 41 known filters (class id, module file, friendly name)
// and the manager that creates them by class id from their modules in the
// program folder, without registration; class ids outside the table, and
// rows whose module is missing, are created through the class registry.
// The table is filled by the first manager of the process, and the modules
// that agree are unloaded when the last manager goes.
#pragma once

#include "platform/com/Module.h"
#include "platform/dshow/DShowInterfaces.h"
#include "platform/win/Sync.h"
#include "platform/win/WideText.h"

#include <optional>
#include <string>
#include <vector>

// One row of the table.
struct FilterTableRow {
    CCriticalSection lock;
    CLSID clsid;
    std::string file;
    WideString name;
    HMODULE module = nullptr;
};

class CDSLibFiltersManager {
public:
    static constexpr int kKnownFilters = 41;

    CDSLibFiltersManager();
    virtual ~CDSLibFiltersManager();
    CDSLibFiltersManager(const CDSLibFiltersManager&) = delete;
    CDSLibFiltersManager& operator=(const CDSLibFiltersManager&) = delete;

    // One reference in *filter. E_POINTER, E_INVALIDARG (GUID_NULL, a row
    // file name of fewer than 3 characters, a module without the two
    // entries), or the failure of the module or of the class registry.
    HRESULT CreateFilter(REFCLSID clsid, IBaseFilter** filter);
    // A copy of the row's friendly name (rows come and go with managers on
    // other threads); none outside the table.
    std::optional<WideString> GetFilterName(REFCLSID clsid);

    // Table operations. RegisterFilter: S_FALSE (nothing added) for a class
    // id already there; E_INVALIDARG for GUID_NULL or a missing file or name.
    static HRESULT RegisterFilter(REFCLSID clsid, const char* file, const WCHAR* name);
    // E_FAIL when the table has no such row.
    static HRESULT FindFilter(REFCLSID clsid, int* index);
    static int GetTableSize();

    // The folder modules are loaded from (ending with "/"): the program's
    // folder unless set here first (tools and tests hosted elsewhere).
    static void SetProgramFolder(const std::string& folder);
    static std::string GetProgramFolder();
    // Tests of fallbacks: these class ids are created by no manager of the
    // process (REGDB_E_CLASSNOTREG) until the list is replaced.
    static void SetMissingClasses(std::vector<CLSID> classes);

private:
    HRESULT CreateFromModule(HMODULE module, REFCLSID clsid, IBaseFilter** filter);

    CCriticalSection m_lock;
};
