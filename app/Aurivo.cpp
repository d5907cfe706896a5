#include "app/Aurivo.h"

#include "app/AurivoImages.h"
#include "app/AurivoStrings.h"
#include "app/AurivoVersion.h"
#include "vrx/VRXTrace.h"
#include "vrx/controls/VRXTaskProgressDialog.h"

#include <wx/frame.h>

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
    auto* frame = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(GetAppTitle()), wxDefaultPosition,
                              wxSize(1024, 700));
    m_pMainWnd = frame;
    frame->Show();
    theTrace.Trace(1, "CAurivoApp::InitInstance(): main window shown\n");
    return TRUE;
}

void CAurivoApp::OpenForwardedFile(const std::string& path)
{
    theTrace.Trace(1, "CAurivoApp::OpenForwardedFile(%s)\n", path.c_str());
}
