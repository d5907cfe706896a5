#include "platform/ui/TerminationSignal.h"

#include <csignal>
#include <glib-unix.h>
#include <glib.h>

namespace {

constexpr guint kRetryMs = 100;

std::function<bool()>& Handler()
{
    static std::function<bool()> handler;
    return handler;
}

guint g_retry = 0;

gboolean Retry(gpointer)
{
    if (!Handler() || Handler()())
        g_retry = 0;
    return g_retry != 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

gboolean OnSignal(gpointer)
{
    if (Handler() && !Handler()() && g_retry == 0)
        g_retry = g_timeout_add(kRetryMs, Retry, nullptr);
    return G_SOURCE_CONTINUE;
}

} // namespace

namespace ui {

void OnTerminationSignal(std::function<bool()> handler)
{
    static bool installed = false;
    Handler() = std::move(handler);
    if (installed)
        return;
    g_unix_signal_add(SIGTERM, OnSignal, nullptr);
    g_unix_signal_add(SIGINT, OnSignal, nullptr);
    installed = true;
}

} // namespace ui
