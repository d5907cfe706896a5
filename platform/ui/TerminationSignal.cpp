/*
 * Keeps one handler that two GLib signal sources call from the main loop.
 */
#include "platform/ui/TerminationSignal.h"

#include <csignal>
#include <glib-unix.h>
#include <glib.h>

namespace {

std::function<void()>& Handler()
{
    static std::function<void()> handler;
    return handler;
}

gboolean OnSignal(gpointer)
{
    if (Handler())
        Handler()();
    // Keeps the source alive for the next signal.
    return G_SOURCE_CONTINUE;
}

} // namespace

namespace ui {

void OnTerminationSignal(std::function<void()> handler)
{
    static bool installed = false;
    // Stored before the check, so later calls replace the handler without adding sources again.
    Handler() = std::move(handler);
    if (installed)
        return;
    g_unix_signal_add(SIGTERM, OnSignal, nullptr);
    g_unix_signal_add(SIGINT, OnSignal, nullptr);
    installed = true;
}

} // namespace ui
