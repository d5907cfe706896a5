#include "app/Aurivo.h"

#include "app/AurivoImages.h"
#include "app/AurivoStrings.h"
#include "app/AurivoVersion.h"
#include "vrx/VRXTrace.h"
#include "vrx/controls/VRXTaskProgressDialog.h"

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
