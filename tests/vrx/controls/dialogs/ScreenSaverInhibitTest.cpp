/*
 * Tests that progress dialogs hold the screen saver off through D-Bus, with one request however
 * many dialogs exist. A private bus daemon is started, a small service takes the ScreenSaver name
 * on it from a thread of its own, and the environment points the dialogs to that bus. The service
 * counts the calls it receives in atomics, which the test thread reads while dialogs come and go.
 * The bus must exist before the service, and the service must own the name before the first
 * dialog.
 */
#include "vrx/controls/VRXTaskProgressDialog.h"

#include "platform/discdevice/DiscFixtures.h"

#include "ControlHost.h"

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace {

// A ScreenSaver service of the test's own on a private session bus.
class ScreenSaverService {
public:
    // Starts the thread and waits until it owns the bus name or the wait runs out; callers check
    // Ready to tell the two apart.
    explicit ScreenSaverService(const std::string& address)
    {
        m_thread = std::thread([this, address] { Run(address); });
        waitFor([&] { return m_ready.load(); }, 5000);
    }
    // The thread works on this object, so it must have ended before the members go away.
    ~ScreenSaverService()
    {
        if (m_loop)
            g_main_loop_quit(m_loop);
        m_thread.join();
    }
    bool Ready() const { return m_ready; }
    int Active() const { return m_active; }
    int Inhibits() const { return m_inhibits; }

private:
    void Run(const std::string& address)
    {
        // A registered object gets its calls in the context that is the thread default at
        // registration, so the private context is pushed before anything connects.
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        m_loop = g_main_loop_new(context, FALSE);
        // The second flag makes the connection introduce itself to the daemon, without which a bus
        // accepts no further calls from it.
        auto flags = GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
            "<node><interface name='org.freedesktop.ScreenSaver'>"
            "<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
            "<arg type='u' direction='out'/></method>"
            "<method name='UnInhibit'><arg type='u' direction='in'/></method>"
            "</interface></node>",
            nullptr);
        static const GDBusInterfaceVTable vtable = {&ScreenSaverService::Call, nullptr, nullptr, {}};
        if (bus && node) {
            // The object is registered before the name is requested, so a client that finds the
            // name also finds the object behind it.
            g_dbus_connection_register_object(bus, "/org/freedesktop/ScreenSaver", node->interfaces[0], &vtable, this,
                                              nullptr, nullptr);
            GVariant* owned = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.freedesktop.ScreenSaver", 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000,
                nullptr, nullptr);
            // The reply is not inspected: receiving one is what sets the ready flag.
            if (owned)
                g_variant_unref(owned), m_ready = true;
            g_main_loop_run(m_loop);
        }
        if (node)
            g_dbus_node_info_unref(node);
        if (bus)
            g_object_unref(bus);
        g_main_context_pop_thread_default(context);
        g_main_loop_unref(m_loop);
        g_main_context_unref(context);
    }
    // Runs on the service thread for the two methods declared in the XML. Active is the number of
    // requests still held, Inhibits the number ever made, so a release lowers the first and leaves
    // the second.
    static void Call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                     GVariant*, GDBusMethodInvocation* invocation, gpointer self)
    {
        auto* service = static_cast<ScreenSaverService*>(self);
        if (g_strcmp0(method, "Inhibit") == 0) {
            ++service->m_active, ++service->m_inhibits;
            // The caller gets the same fixed cookie each time; the service does not check it on
            // release.
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 4711u));
        } else {
            --service->m_active;
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    std::thread m_thread;
    GMainLoop* m_loop = nullptr;
    std::atomic<bool> m_ready{false};
    std::atomic<int> m_active{0};
    std::atomic<int> m_inhibits{0};
};

struct PrivateBus {
    PrivateBus()
    {
        // The daemon prints its address and its process id to standard output, one per line, and
        // goes on in the background; the stream reads them in that order.
        discfixtures::CommandResult r = discfixtures::Run("dbus-daemon --session --fork --print-address=1 --print-pid=1");
        std::istringstream out(r.output);
        out >> address >> pid;
    }
    ~PrivateBus()
    {
        // If the output could not be read the id is 0, and kill with 0 would signal the test's own
        // process group.
        if (pid > 0)
            ::kill(pid, SIGTERM);
    }
    std::string address;
    pid_t pid = 0;
};

} // namespace

TEST(TaskProgressDialog, ScreenSaverHeldOffOnceWhileAnyDialogExists)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address.empty());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address.c_str(), 1);
    // Being declared after the bus, the service is destroyed first and leaves while the daemon
    // still runs.
    ScreenSaverService service(bus.address);
    ASSERT_TRUE(service.Ready());
    CWnd owner;
    auto first = std::make_unique<CVRXTaskProgressDialog>(&owner);
    auto second = std::make_unique<CVRXTaskProgressDialog>(&owner);
    EXPECT_EQ(service.Inhibits(), 1);
    EXPECT_EQ(service.Active(), 1);
    first.reset();
    // One dialog is left, so the request must still be held.
    EXPECT_EQ(service.Active(), 1);
    second.reset();
    // The release is waited for because the service handles it on its own thread, perhaps after
    // the destructor has returned.
    EXPECT_TRUE(waitFor([&] { return service.Active() == 0; }));
    EXPECT_EQ(service.Inhibits(), 1);
}
