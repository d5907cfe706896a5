#include "vrx/VRXSystemInfo.h"

#include "vrx/VRXProgramName.h"

std::string GetOwnImagePath()
{
    return GetProgramFilePath();
}

BOOL IsWindowsXP()
{
    return FALSE;
}

BOOL IsRemoteSession()
{
    return FALSE;
}

std::string GetGlobalNamePrefix()
{
    return {};
}

DWORD GetPlatformId()
{
    return VER_PLATFORM_WIN32_NT;
}
