#include "platform/ui/ScreenSaver.h"

#include <gio/gio.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
constexpr int kTimeoutMs = 1000;

// The session bus named by the environment, or the user's bus socket; never
// one started on demand.
std::string sessionBusAddress()
{
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (runtime && *runtime && ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        return std::string("unix:path=") + runtime + "/bus";
    return {};
}

// One connection for the process: the service drops the inhibitions of a
// client that leaves the bus, so it stays open from the first call on.
GDBusConnection* connection()
{
    static GDBusConnection* bus = nullptr;
    if (!bus) {
        std::string address = sessionBusAddress();
        auto flags = GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        if (!address.empty())
            bus = g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, nullptr);
    }
    return bus;
}

GVariant* call(const char* method, GVariant* parameters, const GVariantType* reply)
{
    GDBusConnection* bus = connection();
    if (!bus) {
        g_variant_unref(g_variant_ref_sink(parameters));
        return nullptr;
    }
    return g_dbus_connection_call_sync(bus, kService, kPath, kService, method, parameters, reply,
                                       G_DBUS_CALL_FLAGS_NO_AUTO_START, kTimeoutMs, nullptr, nullptr);
}

} // namespace

namespace ui {

std::uint32_t InhibitScreenSaver(const std::string& application, const std::string& reason)
{
    GVariant* result = call("Inhibit", g_variant_new("(ss)", application.c_str(), reason.c_str()), G_VARIANT_TYPE("(u)"));
    if (!result)
        return 0;
    guint32 cookie = 0;
    g_variant_get(result, "(u)", &cookie);
    g_variant_unref(result);
    return cookie;
}

void UnInhibitScreenSaver(std::uint32_t cookie)
{
    if (!cookie)
        return;
    if (GVariant* result = call("UnInhibit", g_variant_new("(u)", cookie), nullptr))
        g_variant_unref(result);
}

} // namespace ui
