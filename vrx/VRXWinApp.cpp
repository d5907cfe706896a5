#include "vrx/VRXWinApp.h"

BOOL CVRXWinApp::InitApplication()
{
    if (!CVRXWinAppBase::InitApplication())
        return FALSE;
    m_strRegistryBase = "Settings";
    return TRUE;
}

int CVRXWinApp::ExitInstance()
{
    PumpMessages();
    return CVRXWinAppBase::ExitInstance();
}
