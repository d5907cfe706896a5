#include "vrx/VRXWinApp.h"

#include "vrx/VRXTaskManager.h"
#include "vrx/VRXTime.h"

CVRXWinApp::~CVRXWinApp()
{
    CVrxMessageBox::SaveAutoAnswers(m_MessageBoxAutoAnswers);
}

BOOL CVRXWinApp::InitApplication()
{
    if (!CVRXWinAppBase::InitApplication())
        return FALSE;
    m_strRegistryBase = "Settings";
    // Tasks ask through the framework's box.
    VRX::SetTaskMessageBox([](HWND, const std::string& text, UINT type) { return VrxDoMessageBox(text, type, 0); });
    return TRUE;
}

int CVRXWinApp::ExitInstance()
{
    VRX::SetTaskMessageBox(nullptr);
    PumpWaitingMessages();
    return CVRXWinAppBase::ExitInstance();
}
