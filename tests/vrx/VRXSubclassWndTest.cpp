/*
 * Checks how several hooks share the messages of one window. Each hook is put in front of the ones
 * before it, and a message travels from the newest hook down to the window unless a hook keeps it.
 * Hooks and window write their names into the shared g_log, so its content shows both who saw a
 * message and in which order. The tests then take hooks away in either order, by destroying the
 * window, and by destroying a hook.
 */
#include "vrx/VRXSubclassWnd.h"

#include "platform/ui/UiDispatcher.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Shared by all hooks and windows. SetUp clears it, and the tests clear it again before each
// further send they measure.
std::vector<std::string> g_log;

// The end of the chain. It answers the test message with 100, a result the hooks do not produce
// themselves, and reports all other messages as not handled.
class Target : public CWnd {
public:
    BOOL OnWndMsg(UINT message, WPARAM, LPARAM, LRESULT* result) override
    {
        if (message == WM_USER + 1) {
            g_log.push_back("window");
            *result = 100;
            return TRUE;
        }
        return FALSE;
    }
};

// Logs its name and passes the message on through the base class, which leads to the next older
// hook or the window. A consuming hook returns 1 instead, and nobody behind it sees the message.
class Hook : public CVRXSubclassWnd {
public:
    explicit Hook(std::string name, bool consume = false) : m_name(std::move(name)), m_consume(consume) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_USER + 1) {
            g_log.push_back(m_name);
            if (m_consume)
                return 1;
        }
        // Would leave a trace if a hook were still attached when the window is destroyed;
        // DestroyingTheWindowUnhooksAll expects an empty log.
        if (message == WM_NCDESTROY)
            g_log.push_back(m_name + ":ncdestroy");
        return CVRXSubclassWnd::WindowProc(message, wParam, lParam);
    }

private:
    std::string m_name;
    bool m_consume;
};

struct SubclassTest : ::testing::Test {
    void SetUp() override
    {
        ui::SetUiThread();
        g_log.clear();
        ASSERT_TRUE(wnd.CreateEx(0, "", "", 0, RECT{0, 0, 10, 10}, nullptr, 0));
    }
    LRESULT send() { return wnd.SendMessage(WM_USER + 1); }
    Target wnd;
};

} // namespace

TEST_F(SubclassTest, NewestHookSeesEachMessageFirst)
{
    Hook a("A"), b("B");
    a.HookWindow(&wnd);
    b.HookWindow(&wnd);
    EXPECT_EQ(send(), 100);
    EXPECT_EQ(g_log, (std::vector<std::string>{"B", "A", "window"}));

    // Hooked last, so it stands before B and A and cuts both off along with the window.
    Hook consumer("C", true);
    consumer.HookWindow(wnd.m_hWnd);
    g_log.clear();
    EXPECT_EQ(send(), 1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"C"}));
}

TEST_F(SubclassTest, UnhookInAnyOrder)
{
    struct Case {
        const char* name;
        bool firstA; // unhook A before B
    };
    // Unhooking A first takes the older hook out from behind B; unhooking B first takes away the
    // front one. Both passes use the same window, so the first has to leave it without hooks.
    for (Case c : {Case{"A first", true}, Case{"B first", false}}) {
        SCOPED_TRACE(c.name);
        Hook a("A"), b("B");
        a.HookWindow(&wnd);
        b.HookWindow(&wnd);
        (c.firstA ? a : b).HookWindow(static_cast<HWND>(nullptr));
        g_log.clear();
        EXPECT_EQ(send(), 100);
        EXPECT_EQ(g_log, (std::vector<std::string>{c.firstA ? "B" : "A", "window"}));
        (c.firstA ? b : a).HookWindow(static_cast<HWND>(nullptr));
        g_log.clear();
        EXPECT_EQ(send(), 100);
        EXPECT_EQ(g_log, (std::vector<std::string>{"window"}));
        EXPECT_FALSE(a.IsHooked());
        EXPECT_FALSE(b.IsHooked());
    }
}

TEST_F(SubclassTest, DestroyingTheWindowUnhooksAll)
{
    auto a = std::make_unique<Hook>("A");
    auto b = std::make_unique<Hook>("B");
    a->HookWindow(&wnd);
    b->HookWindow(&wnd);
    wnd.DestroyWindow();
    EXPECT_FALSE(a->IsHooked());
    EXPECT_FALSE(b->IsHooked());
    // The hooks are gone before WM_NCDESTROY reaches the window's own procedure.
    EXPECT_EQ(g_log, std::vector<std::string>{});
    a.reset(); // destroying an unhooked hook does nothing
    b.reset();

    // A hook destroyed while its window lives leaves the rest of the chain working.
    Target other;
    ASSERT_TRUE(other.CreateEx(0, "", "", 0, RECT{0, 0, 10, 10}, nullptr, 0));
    // Declared after the window, so it is destroyed while that window still lives.
    Hook keep("K");
    {
        // Hooked after keep and thus in front of it; its destructor at the end of the block has to
        // join the window to keep again.
        Hook gone("G");
        keep.HookWindow(&other);
        gone.HookWindow(&other);
    }
    g_log.clear();
    EXPECT_EQ(other.SendMessage(WM_USER + 1), 100);
    EXPECT_EQ(g_log, (std::vector<std::string>{"K", "window"}));
}
