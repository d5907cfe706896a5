// The two programs the start-up benchmarks start, each with the main
// window that tells it has come up: the program, and K3b (a disc-burning
// program of the desktop, installed for these benchmarks only: apt-get
// install k3b; it is no dependency of the program).
#pragma once

#include "MappedWindow.h"

#include <string>
#include <vector>

struct Side {
    const char* name;
    std::vector<std::string> command;
    WindowWanted window;
};

Side OurSide();
// K3b maps a splash titled "K3b" first; its main window's title has the
// application's name after a dash (in the C locale the benchmarks start it in).
Side K3bSide();

// False, said on standard error, when K3b is not installed.
bool K3bInstalled(const char* benchmark);
