#include "app/Aurivo.h"
#include "app/SettingsForms.h"
#include "app/WndVisuImpl.h"

#include "app/editor/EditForm.h"

CAurivoApp theApp;

int main(int argc, char** argv)
{
    RegisterSettingsForms();
    InstallVisualisationWindow();

    RegisterEditForm();
    return AfxWinMain(argc, argv);
}
