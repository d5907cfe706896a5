#include "app/Aurivo.h"
#include "app/WndVisuImpl.h"

CAurivoApp theApp;

int main(int argc, char** argv)
{
    InstallVisualisationWindow();
    return AfxWinMain(argc, argv);
}
