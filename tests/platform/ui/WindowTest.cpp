/*
 * Exercises the window layer: messages, child windows, timers, geometry and show state. LogWnd
 * writes what it receives into the fixture's log, so a test clears the log, acts and compares the
 * order of entries. Messages sent on the UI thread run at once; posts, and sends from a worker,
 * wait until the UI thread dispatches them. Timers are run by hand with a chosen time, so no test
 * sleeps for them.
 */
#include "platform/ui/UiDispatcher.h"
#include "platform/ui/Wnd.h"
#include "platform/win/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records the messages it sees under a name, in a log shared by several windows.
class LogWnd : public CWnd {
public:
    LogWnd(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // The logged system messages break out to CWnd, which still has to do its own work for
        // them; the user message ends here with TRUE and the result 7.
        switch (message) {
        case WM_DESTROY:
            m_log.push_back(m_name + ":destroy");
            break;
        case WM_NCDESTROY:
            m_log.push_back(m_name + ":ncdestroy");
            break;
        case WM_TIMER:
            m_log.push_back(m_name + ":timer" + std::to_string(wParam));
            break;
        case WM_SIZE:
            m_log.push_back(m_name + ":size" + std::to_string(LOWORD(static_cast<DWORD>(lParam))) + "x" +
                            std::to_string(HIWORD(static_cast<DWORD>(lParam))));
            break;
        case WM_USER + 105:
            m_log.push_back(m_name + ":user105/" + std::to_string(wParam) + "/" + std::to_string(lParam));
            *result = 7;
            return TRUE;
        }
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }

private:
    // A reference, so the log must outlive the windows; the fixture's does, since the windows are
    // locals of the test body.
    std::vector<std::string>& m_log;
    std::string m_name;
};

RECT rc(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { ui::SetUiThread(); }
    // The queue is shared by the whole program, so leftovers are run here and not in the next
    // test.
    void TearDown() override { ui::DispatchPending(); }
    std::vector<std::string> log;
};

} // namespace

TEST_F(WindowTest, MessagesKeepTheirNumbersAndPostsArriveInOrder)
{
    LogWnd wnd(log, "w");
    ASSERT_TRUE(wnd.CreateEx(0, "", "main", 0, rc(0, 0, 100, 50), nullptr, 0));
    EXPECT_EQ(wnd.SendMessage(WM_USER + 105, 1, 2), 7);
    log.clear();
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(::PostMessage(wnd.m_hWnd, WM_USER + 105, static_cast<WPARAM>(i), 0));
    });
    worker.join();
    EXPECT_TRUE(log.empty());
    ui::DispatchPending();
    EXPECT_EQ(log, (std::vector<std::string>{"w:user105/0/0", "w:user105/1/0", "w:user105/2/0"}));

    // A send from a worker runs on the UI thread and returns its result.
    LRESULT fromWorker = 0;
    std::atomic<bool> done{false};
    std::thread sender([&] {
        fromWorker = ::SendMessage(wnd.m_hWnd, WM_USER + 105, 9, 9);
        done = true;
    });
    // The worker's send needs this thread to dispatch, so joining before the loop would leave both
    // waiting.
    for (int i = 0; i < 500 && !done; ++i)
        if (ui::WaitForPending(10))
            ui::DispatchPending();
    sender.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(fromWorker, 7);

    // Given its run's abandon flag, a send the UI thread has not taken is
    // dropped, so a UI thread that joins the worker does not wait for ever.
    std::atomic<bool> abandon{false};
    // Starts at -1 so that the 0 below is known to come from the abandoned send.
    LRESULT abandoned = -1;
    log.clear();
    std::thread cancelled([&] { abandoned = ::SendMessage(wnd.m_hWnd, WM_USER + 105, 3, 3, &abandon); });
    abandon = true;
    cancelled.join();
    ui::DispatchPending();
    EXPECT_EQ(abandoned, 0);
    EXPECT_TRUE(log.empty());

    // A post to a window that is gone by the time it is dispatched is dropped.
    HWND hwnd = wnd.m_hWnd;
    // The copied handle is needed because wnd.m_hWnd is null once the window is destroyed. This
    // post succeeds while the window lives; the same call after destruction fails at once.
    EXPECT_TRUE(::PostMessage(hwnd, WM_USER + 105, 5, 5));
    wnd.DestroyWindow();
    log.clear();
    ui::DispatchPending();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(::PostMessage(hwnd, WM_USER + 105, 5, 5));
    EXPECT_EQ(wnd.m_hWnd, nullptr);
}

TEST_F(WindowTest, ChildControlsByIdAndDestructionOrder)
{
    LogWnd parent(log, "p");
    LogWnd child(log, "c");
    ASSERT_TRUE(parent.CreateEx(0, "", "", 0, rc(0, 0, 200, 100), nullptr, 0));
    ASSERT_TRUE(child.CreateEx(0, "", "", WS_CHILD, rc(10, 10, 50, 30), &parent, 1001));
    HWND button = ::CreateWindowEx(0, "Button", "OK", WS_CHILD | WS_VISIBLE, 5, 60, 80, 24, parent.m_hWnd, IDOK, nullptr);
    ASSERT_NE(button, nullptr);

    EXPECT_EQ(parent.GetDlgItem(1001), &child);
    // The button was made through the bare handle call, without a CWnd of its own, yet GetDlgItem
    // still yields an object for it; the child gives back the very object that created it.
    CWnd* ok = parent.GetDlgItem(IDOK);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->m_hWnd, button);
    EXPECT_EQ(ok->GetDlgCtrlID(), IDOK);
    EXPECT_EQ(ok->GetWindowText(), "OK");
    EXPECT_EQ(ok->GetParent(), &parent);
    EXPECT_EQ(parent.GetDlgItem(4711), nullptr);
    EXPECT_EQ(::GetWindow(parent.m_hWnd, GW_CHILD), child.m_hWnd);
    EXPECT_EQ(::GetWindow(child.m_hWnd, GW_HWNDNEXT), button);

    log.clear();
    parent.DestroyWindow();
    // WM_DESTROY goes from parent to child, and WM_NCDESTROY comes back from child to parent.
    EXPECT_EQ(log, (std::vector<std::string>{"p:destroy", "c:destroy", "c:ncdestroy", "p:ncdestroy"}));
    EXPECT_FALSE(::IsWindow(button));
    EXPECT_EQ(child.m_hWnd, nullptr);
}

TEST_F(WindowTest, TimersFireByIdUntilKilled)
{
    LogWnd a(log, "a");
    LogWnd b(log, "b");
    ASSERT_TRUE(a.CreateEx(0, "", "", 0, rc(0, 0, 10, 10), nullptr, 0));
    ASSERT_TRUE(b.CreateEx(0, "", "", 0, rc(0, 0, 10, 10), nullptr, 0));
    DWORD now = GetTickCount();
    a.SetTimer(42, 500);
    b.SetTimer(42, 100);
    b.SetTimer(42, 1000); // the same id replaces the first period
    log.clear();
    // Had b's first period of 100 survived, it would fire here. At now + 600 a's 500 is due; at
    // now + 1100 a is due a second time and b's 1000 for the first, which makes 2.
    EXPECT_EQ(RunDueTimers(now + 200), 0);
    EXPECT_EQ(RunDueTimers(now + 600), 1);
    EXPECT_EQ(RunDueTimers(now + 1100), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"a:timer42", "a:timer42", "b:timer42"}));
    EXPECT_TRUE(a.KillTimer(42));
    EXPECT_FALSE(a.KillTimer(42));
    b.DestroyWindow();
    // -1 means no timer is left: a's was killed and b's went with its window.
    EXPECT_EQ(NextTimerDue(now), -1);
}

TEST_F(WindowTest, GeometryBatchesAndCoordinateMapping)
{
    LogWnd top(log, "t");
    LogWnd inner(log, "i");
    ASSERT_TRUE(top.CreateEx(0, "", "", 0, rc(100, 200, 500, 500), nullptr, 0));
    ASSERT_TRUE(inner.CreateEx(0, "", "", WS_CHILD, rc(10, 20, 110, 70), &top, 5));
    // inner sits at (10, 20) in top, so (1, 2) becomes (11, 22); with top at (100, 200), inner is
    // at (110, 220) on the screen.
    POINT p{1, 2};
    ::MapWindowPoints(inner.m_hWnd, top.m_hWnd, &p, 1);
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 22);
    RECT wr;
    inner.GetWindowRect(&wr);
    EXPECT_EQ(wr.left, 110);
    EXPECT_EQ(wr.top, 220);
    // A window owned by a child is top-level: its place is on the screen.
    LogWnd owned(log, "o");
    ASSERT_TRUE(owned.CreateEx(0, "", "", WS_POPUP, rc(300, 250, 400, 300), &inner, 0));
    owned.GetWindowRect(&wr);
    EXPECT_EQ(wr.left, 300);
    EXPECT_EQ(wr.top, 250);
    p = POINT{1, 2};
    ::MapWindowPoints(owned.m_hWnd, inner.m_hWnd, &p, 1);
    // Through the screen: out by owned's place, back by inner's, which gives (191, 32).
    EXPECT_EQ(p.x, 1 + 300 - 110);
    EXPECT_EQ(p.y, 2 + 250 - 220);
    owned.DestroyWindow();

    log.clear();
    HDWP batch = ::BeginDeferWindowPos(1);
    // DeferWindowPos may hand back another handle, so the result is kept. Nothing moves until
    // EndDeferWindowPos.
    batch = ::DeferWindowPos(batch, inner.m_hWnd, nullptr, 30, 40, 150, 60, SWP_NOZORDER);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(::EndDeferWindowPos(batch));
    EXPECT_EQ(log, (std::vector<std::string>{"i:size150x60"}));
    RECT cr;
    inner.GetClientRect(&cr);
    EXPECT_EQ(cr.right, 150);
    // The zero size is ignored through SWP_NOSIZE. Child positions are relative to the parent, so
    // left 0 lands on top's 100.
    inner.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    inner.GetWindowRect(&wr);
    EXPECT_EQ(wr.left, 100);
    EXPECT_EQ(RectWidth(wr), 150);

    // A popup owned by a child window is placed in screen coordinates:
    // its owners' places add nothing, to it or to its own children.
    LogWnd popup(log, "p");
    LogWnd item(log, "c");
    ASSERT_TRUE(popup.CreateEx(0, "", "", WS_POPUP, rc(300, 400, 500, 600), &inner, 0));
    ASSERT_TRUE(item.CreateEx(0, "", "", WS_CHILD, rc(5, 6, 25, 26), &popup, 7));
    popup.GetWindowRect(&wr);
    EXPECT_EQ(wr.left, 300);
    EXPECT_EQ(wr.top, 400);
    POINT q{1, 1};
    item.ClientToScreen(&q);
    EXPECT_EQ(q.x, 306);
    EXPECT_EQ(q.y, 407);
    popup.SetWindowPos(nullptr, wr.left, wr.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    popup.GetWindowRect(&wr);
    EXPECT_EQ(wr.left, 300) << "reading and setting the place moved it";
}

TEST_F(WindowTest, ShowStateAndPlacementWithoutAPeer)
{
    CWnd top;
    ASSERT_TRUE(top.CreateEx(0, "", "top", WS_OVERLAPPEDWINDOW, rc(10, 20, 310, 220), nullptr, 0));
    // The steps run on one window in this order, and each starts from the state the last one left:
    // the second SW_SHOW finds a maximized window only because the step before made it so.
    struct Step {
        int command;
        BOOL iconic, zoomed;
        UINT showCmd;
    } steps[] = {
        {SW_SHOW, FALSE, FALSE, SW_SHOWNORMAL},
        {SW_MINIMIZE, TRUE, FALSE, SW_SHOWMINIMIZED},
        {SW_RESTORE, FALSE, FALSE, SW_SHOWNORMAL},
        {SW_SHOWMAXIMIZED, FALSE, TRUE, SW_SHOWMAXIMIZED},
        {SW_SHOW, FALSE, TRUE, SW_SHOWMAXIMIZED}, // showing keeps the state
        {SW_SHOWNORMAL, FALSE, FALSE, SW_SHOWNORMAL},
    };
    for (const Step& step : steps) {
        ::ShowWindow(top, step.command);
        EXPECT_EQ(::IsIconic(top), step.iconic) << step.command;
        EXPECT_EQ(::IsZoomed(top), step.zoomed) << step.command;
        WINDOWPLACEMENT wp{};
        ASSERT_TRUE(::GetWindowPlacement(top, &wp));
        EXPECT_EQ(wp.showCmd, step.showCmd) << step.command;
    }

    WINDOWPLACEMENT wp{};
    ASSERT_TRUE(::GetWindowPlacement(top, &wp));
    RECT created = rc(10, 20, 310, 220);
    EXPECT_TRUE(::EqualRect(&wp.rcNormalPosition, &created));
    wp.rcNormalPosition = rc(40, 50, 240, 150);
    wp.showCmd = SW_SHOWMAXIMIZED;
    ::ShowWindow(top, SW_HIDE);
    ASSERT_TRUE(::SetWindowPlacement(top, &wp));
    RECT now;
    top.GetWindowRect(&now);
    // The rectangle read back is the normal one even though the window now counts as maximized.
    EXPECT_TRUE(::EqualRect(&now, &wp.rcNormalPosition));
    EXPECT_TRUE(::IsZoomed(top));
    EXPECT_FALSE(::IsWindowVisible(top)); // placing does not show
    EXPECT_FALSE(::GetWindowPlacement(nullptr, &wp));
}
