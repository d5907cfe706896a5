/*
 * Starts the program: prepares the process, registers the forms and hands over to AfxWinMain,
 * whose result becomes the exit code.
 */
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
#include "platform/win/LargeBlocks.h"

CAurivoApp theApp;

int main(int argc, char** argv)
{
    ReturnLargeBlocksWhenFreed();
    // An information option ends the run before anything is registered.
    if (PrintInformationOption(argc, argv))
        return 0;
    // SIGTERM and Ctrl-C cancel the running jobs and close the program.
    ui::OnTerminationSignal([] { theApp.Terminate(); });
    // Registration must come before AfxWinMain, which returns only when the program ends.
    RegisterSettingsForms();
    InstallVisualisationWindow();
    RegisterRadioForm();
    RegisterEditForm();
    RegisterAudioForms();
    RegisterDiscForms();
    RegisterRipForm();
    return AfxWinMain(argc, argv);
}
