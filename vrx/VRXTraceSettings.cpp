// The "Trace" settings of the per-user profile and their setters.
#include "vrx/VRXDataFolder.h"
#include "vrx/VRXGlobalSharedMem.h"
#include "vrx/VRXRegistry.h"
#include "vrx/VRXTrace.h"

namespace {

constexpr const char* kSection = "Trace";

// The local application-data folder's trace file (the folder is not made here).
std::string DefaultTraceFileName()
{
    return GetDataFolder(3, "Trace", FALSE) + "trace.txt";
}

// Sets the default again after a failed read, whatever the call left in value, and stores it so
// that the entry exists from then on.
DWORD ReadDword(const char* name, DWORD defaultValue)
{
    DWORD value = defaultValue;
    if (FAILED(CVRXRegistry::GetUserEntry(kSection, name, &value))) {
        value = defaultValue;
        CVRXRegistry::SetUserEntry(kSection, name, value);
    }
    return value;
}

std::string ReadString(const char* name, const std::string& defaultValue)
{
    std::string value;
    if (FAILED(CVRXRegistry::GetUserEntry(kSection, name, &value))) {
        value = defaultValue;
        CVRXRegistry::SetUserEntry(kSection, name, value.c_str());
    }
    return value;
}

} // namespace

// The settings go in first, because the last two calls work from them: the counter search looks at
// the rotated files, and the release of held lines goes by mode and mask.
void ReadTraceSettings()
{
    theTrace.SetMask(ReadDword("TraceFlag", 0));
    theTrace.SetMode(ReadDword("TraceMode", 5));
    theTrace.SetFilePath(ReadString("TraceFileName", DefaultTraceFileName()));
    theTrace.SetFileSize(ReadDword("TraceFileSize", 1024));
    theTrace.SetFileCount(ReadDword("TraceFileCount", 10));
    // Read only so that a missing entry is written as 0; the result is not handed to theTrace.
    ReadDword("TraceFileOfflineFilter", 0);
    // Must come before InitCounterFromFiles, so that the start value lands in the counter that
    // stays in use. When the shared block gives none, the trace keeps its own.
    if (!theTrace.HasSharedCounter())
        if (volatile DWORD* counter = theGlobalSharedMem.TraceFileCounter())
            theTrace.SetCounter(counter);
    theTrace.InitCounterFromFiles();
    theTrace.ReleaseHeldLines();
}

void SetTraceFlag(DWORD value)
{
    theTrace.SetMask(value);
    CVRXRegistry::SetUserEntry(kSection, "TraceFlag", value);
}

void SetTraceMode(DWORD value)
{
    theTrace.SetMode(value);
    CVRXRegistry::SetUserEntry(kSection, "TraceMode", value);
}

// A null or empty name is refused before anything changes, so both the path in use and the stored
// entry stay.
HRESULT SetTraceFileName(const char* value)
{
    if (!value || !*value)
        return E_FAIL;
    theTrace.SetFilePath(value);
    CVRXRegistry::SetUserEntry(kSection, "TraceFileName", value);
    return S_OK;
}

void SetTraceFileSize(DWORD value)
{
    theTrace.SetFileSize(value);
    CVRXRegistry::SetUserEntry(kSection, "TraceFileSize", value);
}

void SetTraceFileCount(DWORD value)
{
    theTrace.SetFileCount(value);
    // Stores the same floor that SetFileCount applies: 0 or 1 becomes 2 in both places.
    CVRXRegistry::SetUserEntry(kSection, "TraceFileCount", value < 2 ? DWORD(2) : value);
}

void SetTraceFileOfflineFilter(DWORD value)
{
    CVRXRegistry::SetUserEntry(kSection, "TraceFileOfflineFilter", value);
}
