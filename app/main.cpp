#include "app/Aurivo.h"
#include "app/SettingsForms.h"
#include "app/WndVisuImpl.h"
#include "app/disc/DiscForms.h"

CAurivoApp theApp;

int main(int argc, char** argv)
{
    RegisterSettingsForms();
    InstallVisualisationWindow();
    RegisterDiscForms();
    return AfxWinMain(argc, argv);
}
