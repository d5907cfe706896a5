#include "app/Aurivo.h"

CAurivoApp theApp;

int main(int argc, char** argv)
{
    return AfxWinMain(argc, argv);
}
