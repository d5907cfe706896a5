#include "app/Aurivo.h"
#include "app/SettingsForms.h"
#include "app/WndVisuImpl.h"
#include "app/audio/AudioForms.h"

CAurivoApp theApp;

int main(int argc, char** argv)
{
    RegisterSettingsForms();
    InstallVisualisationWindow();
    RegisterAudioForms();
    return AfxWinMain(argc, argv);
}
