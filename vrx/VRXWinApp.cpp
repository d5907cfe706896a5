#include "vrx/VRXWinApp.h"

#include "vrx/VRXTime.h"

BOOL CVRXWinApp::InitApplication()
{
    if (!CVRXWinAppBase::InitApplication())
        return FALSE;
    m_strRegistryBase = "Settings";
    return TRUE;
}

int CVRXWinApp::ExitInstance()
{
    PumpWaitingMessages();
    return CVRXWinAppBase::ExitInstance();
}
