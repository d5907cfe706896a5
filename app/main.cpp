#include "app/Aurivo.h"
#include "app/SettingsForms.h"

CAurivoApp theApp;

int main(int argc, char** argv)
{
    RegisterSettingsForms();
    return AfxWinMain(argc, argv);
}
