// The task pane's groups, the framed task, collapsing captions and clicks
// that send the task's command to the parent.
#include "vrx/VRXTasksPane.h"

#include "platform/ui/UiDispatcher.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Stands in for the frame window: it notes the low word of each WM_COMMAND, which holds the
// command id, and then hands the message on so the base class still sets the result.
struct Parent : CWnd {
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == WM_COMMAND)
            commands.push_back(LOWORD(static_cast<DWORD>(wParam)));
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
    std::vector<UINT> commands;
};

// Every test starts from the same pane: group 0 with two tasks, group 1 with three, in a window
// tall enough to need no scrolling. The ids are out of order on purpose of the checks, so an index
// cannot pass for a command.
class TasksPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::SetUiThread();
        ASSERT_TRUE(parent.CreateEx(0, "PaneTestParent", "", WS_POPUP, RECT{0, 0, 204, 600}, nullptr, 0));
        ASSERT_TRUE(pane.Create(WS_VISIBLE, RECT{0, 0, 204, 600}, &parent, 0xE000));
        int g0 = pane.AddGroup("Funciones principales");
        pane.AddTask(g0, "Radio Internet", 0, 2072);
        pane.AddTask(g0, "Capturar Audio", 1, 2070);
        int g1 = pane.AddGroup("Herramientas");
        pane.AddTask(g1, "Reproductor", 8, 2073);
        pane.AddTask(g1, "Búsqueda Online", 9, 2084);
        pane.AddTask(g1, "Borrar CD/DVD RW", 10, 2074);
    }
    void click(const RECT& r)
    {
        // Aims at the middle of the rectangle. The move goes first so the pane has the item under
        // the pointer before the button is released; no button-down is needed for a click to
        // count.
        LPARAM at = MAKELPARAM(static_cast<WORD>((r.left + r.right) / 2), static_cast<WORD>((r.top + r.bottom) / 2));
        pane.SendMessage(WM_MOUSEMOVE, 0, at);
        pane.SendMessage(WM_LBUTTONUP, 0, at);
    }
    Parent parent;
    CVRXTasksPane pane;
};

TEST_F(TasksPane, SelectionFramesOneExistingTask)
{
    struct Case {
        int group, task, selGroup, selTask;
    } cases[] = {
        {1, 2, 1, 2},
        {0, 0, 0, 0},
        {0, 2, -1, -1}, // past the group's last task
        {2, 0, -1, -1}, // no such group
        {-1, 0, -1, -1},
    };
    for (const Case& c : cases) {
        // The cases share one pane, so order matters: {0, 2} follows a valid {0, 0} and shows that
        // a bad pair clears the old selection instead of leaving it.
        pane.SelectTask(c.group, c.task, BDR_SUNKENOUTER);
        EXPECT_EQ(pane.GetSelectedGroup(), c.selGroup) << c.group << "," << c.task;
        EXPECT_EQ(pane.GetSelectedTask(), c.selTask) << c.group << "," << c.task;
    }
}

TEST_F(TasksPane, ClickOnATaskSendsItsCommand)
{
    click(pane.GetTaskRect(1, 1));
    click(pane.GetTaskRect(0, 0));
    EXPECT_EQ((std::vector<UINT>{2084, 2072}), parent.commands);
    EXPECT_EQ(pane.GetHotGroup(), 0);
    EXPECT_EQ(pane.GetHotTask(), 0);
}

TEST_F(TasksPane, CaptionClickCollapsesStepByStep)
{
    const RECT before = pane.GetCaptionRect(1);
    click(pane.GetCaptionRect(0));
    EXPECT_TRUE(pane.IsGroupCollapsed(0));
    EXPECT_TRUE(parent.commands.empty()) << "a caption is no task";
    // The animation moves the next group up over several steps.
    auto step = [&] { pane.SendMessage(WM_TIMER, CVRXTasksPane::kAnimationTimer, 0); };
    // Sending WM_TIMER by hand drives the animation without waiting for real time.
    step();
    const LONG mid = pane.GetCaptionRect(1).top;
    EXPECT_LT(mid, before.top);
    for (int i = 0; i < 20; ++i)
        step();
    // Being strictly above mid proves that the first step did not finish the collapse.
    EXPECT_LT(pane.GetCaptionRect(1).top, mid);
    EXPECT_EQ(RectHeight(pane.GetTaskRect(0, 0)), 0) << "tasks of a collapsed group are not shown";
    // The rectangle has no height now, so the click falls on its edge and must still reach no
    // task.
    click(pane.GetTaskRect(0, 0));
    EXPECT_TRUE(parent.commands.empty());
    click(pane.GetCaptionRect(0));
    for (int i = 0; i < 20; ++i)
        step();
    EXPECT_FALSE(pane.IsGroupCollapsed(0));
    EXPECT_EQ(pane.GetCaptionRect(1).top, before.top);
}

TEST_F(TasksPane, ScrollButtonsWhenTheGroupsDoNotFit)
{
    EXPECT_FALSE(pane.HasScrollButtons());
    const int fullWidth = RectWidth(pane.GetTaskRect(0, 0));
    pane.MoveWindow(0, 0, 204, 120);
    EXPECT_TRUE(pane.HasScrollButtons());
    EXPECT_EQ(RectWidth(pane.GetTaskRect(0, 0)), fullWidth) << "scrolling takes none of the names' width";
    EXPECT_GE(pane.GetCaptionRect(0).top, 14) << "the first caption starts below the upper band";
    // A wheel delta of -120 is one notch down, carried as a signed value in the high word.
    pane.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_GT(pane.GetScrollPos(), 0);
    // Far more notches than the short list needs, so this also checks that scrolling stops at the
    // end: the last task must finish at 106 or higher up.
    for (int i = 0; i < 20; ++i)
        pane.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    const RECT last = pane.GetTaskRect(1, 2);
    EXPECT_LE(last.bottom, 120 - 14) << "scrolled to the end, the last task ends above the lower band";
    pane.MoveWindow(0, 0, 204, 600);
    EXPECT_EQ(pane.GetScrollPos(), 0) << "a pane that fits again shows its top";
    EXPECT_FALSE(pane.HasScrollButtons());
}

} // namespace
