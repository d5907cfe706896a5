#include "app/Aurivo.h"
#include "app/SettingsForms.h"
#include "app/WndVisuImpl.h"

CAurivoApp theApp;

int main(int argc, char** argv)
{
    RegisterSettingsForms();
    InstallVisualisationWindow();
    return AfxWinMain(argc, argv);
}
