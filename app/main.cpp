#include "app/Aurivo.h"
#include "app/SettingsForms.h"
#include "app/WndVisuImpl.h"
#include "app/editor/EditForm.h"
#include "app/radio/form/RadioForm.h"

CAurivoApp theApp;

int main(int argc, char** argv)
{
    RegisterSettingsForms();
    InstallVisualisationWindow();
    RegisterRadioForm();
    RegisterEditForm();
    return AfxWinMain(argc, argv);
}
