/*
 * Pairs each command with the exact title and least size of its main window, and asks the shell
 * whether k3b is on PATH.
 */
#include "Peers.h"

#include <cstdio>
#include <cstdlib>

Side OurSide()
{
    return {"melodara", {MELODARA_EXE}, {"Melodara Audio Studio", 800, 600}};
}

Side K3bSide()
{
    return {"k3b", {"k3b"}, {"K3b - The CD and DVD Kreator \u2014 K3b", 400, 300}};
}

bool K3bInstalled(const char* benchmark)
{
    if (std::system("command -v k3b >/dev/null") == 0)
        return true;
    std::fprintf(stderr, "%s: k3b is not installed (apt-get install k3b)\n", benchmark);
    return false;
}
