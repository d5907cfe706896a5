#include "app/Aurivo.h"

#include "app/AurivoStrings.h"
#include "app/AurivoVersion.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXTrace.h"
#include "vrx/discdevice/BurnerGrabberEx.h"
#include "vrx/discdevice/Devices.h"

#include <wx/frame.h>

CAurivoApp::CAurivoApp()
{
    RegisterAurivoStrings();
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
    // Questions of tasks and of the disc layer reach the user as plain boxes.
    VRX::SetTaskMessageBox([this](HWND owner, const std::string& text, UINT type) {
        return MessageBox(owner, text, GetAppTitle(), type);
    });
    Dravix::SetDiscMessageBox([this](UINT id, UINT type) {
        return MessageBox(nullptr, LoadModuleString(id), GetAppTitle(), type);
    });
    return CVRXWinApp::InitApplication();
}

IVRXDriveList* CAurivoApp::GetDriveList()
{
    return &Dravix::theDevices();
}

BOOL CAurivoApp::InitInstance()
{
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
