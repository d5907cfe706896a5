#include "app/Aurivo.h"

#include "app/AurivoImages.h"
#include "app/AurivoStrings.h"
#include "app/AurivoVersion.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXTrace.h"
#include "vrx/controls/VRXTaskProgressDialog.h"
#include "vrx/discdevice/BurnerGrabberEx.h"
#include "vrx/discdevice/Devices.h"

CAurivoApp::CAurivoApp()
{
    RegisterAurivoStrings();
    RegisterAurivoImages();
    RegisterAurivoVersion();
    m_nCompanyStringId = 2028;
    m_nProductStringId = 2027;
    m_bHandOver = TRUE;
    m_nSplashBitmapId = 214;
    m_bSplashVisible = FALSE;
    m_bSplashColorKey = FALSE;
    m_bSplashShadow = FALSE;
}

BOOL CAurivoApp::InitApplication()
{
    if (!CVRXWinApp::InitApplication())
        return FALSE;
    // Questions of the disc layer reach the user through the framework's box.
    Dravix::SetDiscMessageBox([](UINT id, UINT type) { return AfxMessageBox(id, type); });
    return TRUE;
}

int CAurivoApp::ExitInstance()
{
    Dravix::SetDiscMessageBox(nullptr);
    return CVRXWinApp::ExitInstance();
}

IVRXDriveList* CAurivoApp::GetDriveList()
{
    return &Dravix::theDevices();
}

BOOL CAurivoApp::InitInstance()
{
    // Device changes wait while a disc job runs in a progress dialog.
    m_DeviceChangeHandler.SetProgressDialogsExist(&TaskProgressDialogsExist);
    if (!m_mainFrame.CreateEx(0, "", GetAppTitle().c_str(), WS_POPUP | WS_OVERLAPPEDWINDOW, RECT{0, 0, 1024, 700},
                              nullptr, 0))
        return FALSE;
    m_pMainWnd = &m_mainFrame;
    m_mainFrame.ShowWindow(SW_SHOW);
    theTrace.Trace(1, "CAurivoApp::InitInstance(): main window shown\n");
    return TRUE;
}

void CAurivoApp::OpenForwardedFile(const std::string& path)
{
    theTrace.Trace(1, "CAurivoApp::OpenForwardedFile(%s)\n", path.c_str());
}
