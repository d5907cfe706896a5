#include "vrx/VRXWinApp.h"

#include "vrx/VRXTaskManager.h"
#include "vrx/VRXTime.h"
#include "vrx/discdevice/BurnerGrabberEx.h"

CVRXWinApp::~CVRXWinApp()
{
    CVrxMessageBox::SaveAutoAnswers(m_MessageBoxAutoAnswers);
}

BOOL CVRXWinApp::InitApplication()
{
    if (!CVRXWinAppBase::InitApplication())
        return FALSE;
    m_strRegistryBase = "Settings";
    // The task and disc layers ask through the framework's box.
    VRX::SetTaskMessageBox([](HWND, const std::string& text, UINT type) { return VrxDoMessageBox(text, type, 0); });
    Dravix::SetDiscMessageBox([](UINT id, UINT type) { return AfxMessageBox(id, type); });
    return TRUE;
}

int CVRXWinApp::ExitInstance()
{
    VRX::SetTaskMessageBox(nullptr);
    Dravix::SetDiscMessageBox(nullptr);
    PumpWaitingMessages();
    return CVRXWinAppBase::ExitInstance();
}
