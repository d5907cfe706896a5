#include "vrx/VRXWinApp.h"

#include "vrx/VRXTaskManager.h"
#include "vrx/VRXTime.h"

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
    // Here, not in the destructor: the application object is a global, and
    // the profile it writes to may be gone by the time it is destroyed.
    CVrxMessageBox::SaveAutoAnswers(m_MessageBoxAutoAnswers);
    VRX::SetTaskMessageBox(nullptr);
    PumpWaitingMessages();
    return CVRXWinAppBase::ExitInstance();
}
