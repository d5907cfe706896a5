#include "app/Aurivo.h"
#include "app/ProgramUsage.h"
#include "app/SettingsForms.h"
#include "app/WndVisuImpl.h"
#include "app/audio/AudioForms.h"
#include "app/disc/DiscForms.h"
#include "app/editor/EditForm.h"
#include "app/radio/form/RadioForm.h"
#include "app/rip/ConvertDvdForm2.h"
#include "platform/ui/TerminationSignal.h"

CAurivoApp theApp;

namespace {

// SIGTERM and Ctrl-C close the program as "close" from a second start does;
// before the main window exists the request waits for it.
bool CloseMainWindow()
{
    HWND main = theApp.m_pMainWnd ? theApp.m_pMainWnd->GetSafeHwnd() : nullptr;
    if (!main)
        return false;
    ::PostMessage(main, WM_CLOSE, 0, 0);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (PrintInformationOption(argc, argv))
        return 0;
    ui::OnTerminationSignal(CloseMainWindow);
    RegisterSettingsForms();
    InstallVisualisationWindow();
    RegisterRadioForm();
    RegisterEditForm();
    RegisterAudioForms();
    RegisterDiscForms();
    RegisterRipForm();
    return AfxWinMain(argc, argv);
}
