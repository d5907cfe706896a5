// melodara-webview: the program's web browser in a process of its own, so
// that WebKit and all it loads go when the program's browser closes. The
// program starts it with the socket it talks over and the window it shows
// in:   melodara-webview <socket fd> <X window of the host>
#include "platform/webview/helper/BrowserWindow.h"

#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>

int main(int argc, char** argv)
{
    // Ends with the program, whatever way it ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc != 3)
        return 2;
    char* end = nullptr;
    const long fd = std::strtol(argv[1], &end, 10);
    if (*end || fd < 0)
        return 2;
    const unsigned long window = std::strtoul(argv[2], &end, 10);
    if (*end || !window)
        return 2;
    // One page, shown inside another program's window: WebKit's default
    // renderer, which hands its frames over as DMA buffers, takes more memory
    // in both of its processes than the shared-memory one and gives such a
    // page nothing.
    ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
    gtk_init(nullptr, nullptr);
    ui::BrowserWindow browser(static_cast<int>(fd), window);
    browser.Run();
    return 0;
}
