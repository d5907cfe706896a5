// Command updates of menus and tool bars: each item's command is offered
// to the owner window, whose answer greys, enables or checks it; an item
// the owner says nothing about keeps its state, and a tool bar button the
// owner disables does nothing when clicked.
#include "platform/ui/CmdUI.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Resources.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/UiDispatcher.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

constexpr UINT kBar = 9801;
constexpr UINT kOpen = 7101, kSave = 7102, kClose = 7103, kUnknown = 7104;

// Three 16 x 16 images side by side, 3 * 16 = 48 pixels wide: one for each command of the bar,
// none for the 0 in its list.
ImagePixels barImages()
{
    return ImagePixels{48, 16, std::vector<std::uint32_t>(48 * 16, 0xFF2F6FC0)};
}

// Answers for the commands it knows: enabled or not, and which are checked.
class Owner : public CWnd {
public:
    Owner() { CreateEx(0, "Static", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0); }
    void OnUpdateCommand(CCmdUI& cmdUI) override
    {
        asked.push_back(cmdUI.m_nID);
        // A command without an entry gets no call at all, which is how the owner says nothing
        // about it; an entry of false is an answer and greys the item.
        if (auto it = enabled.find(cmdUI.m_nID); it != enabled.end())
            cmdUI.Enable(it->second);
        // Other commands are not told to uncheck, so a mark they already have stays.
        if (cmdUI.m_nID == checked)
            cmdUI.SetCheck();
    }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // The low word of WM_COMMAND's wParam is the command. It is only noted here, and the
        // message goes on to CWnd.
        if (message == WM_COMMAND)
            commands.push_back(LOWORD(static_cast<DWORD>(wParam)));
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
    std::map<UINT, bool> enabled;
    UINT checked = 0;
    std::vector<UINT> asked;
    std::vector<UINT> commands;
};

class CommandUpdateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ui::SetUiThread(); // before the fixture makes its owner window
        RegisterToolBarResource(kBar, {16, 16, {kOpen, 0, kSave, kClose}});
        RegisterGeneratedImage(kBar, RT_BITMAP_NAME, &barImages);
    }
    // What is still queued is handled while the owner exists: the fixture's members are destroyed
    // only after TearDown.
    void TearDown() override { ui::DispatchPending(); }

    // A bar of the owner's, shown or hidden.
    void MakeBar(CToolBar& bar, bool shown)
    {
        ASSERT_TRUE(bar.Create(&owner, WS_CHILD | (shown ? WS_VISIBLE : 0), 1));
        ASSERT_TRUE(bar.LoadToolBar(kBar));
        bar.MoveWindow(0, 0, 120, 22);
    }
    void Click(CToolBar& bar, UINT command)
    {
        // Presses and releases at the middle of the button. SendMessage returns after the message
        // is handled, so a test can look at `commands` right after the click.
        RECT r;
        bar.GetItemRect(bar.CommandToIndex(command), &r);
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        bar.SendMessage(WM_LBUTTONDOWN, 0, at);
        bar.SendMessage(WM_LBUTTONUP, 0, at);
    }

    Owner owner;
};

} // namespace

TEST_F(CommandUpdateTest, AMenuTakesTheOwnersAnswersAndKeepsTheRest)
{
    CPopupMenu menu;
    menu.AppendMenu(MF_STRING, kOpen, "&Abrir");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, kSave, "&Guardar");
    menu.AppendMenu(MF_STRING | MF_CHECKED, kClose, "&Cerrar");
    menu.AppendMenu(MF_STRING, kUnknown, "&Otro");
    // Greyed by hand here, as kClose is checked by hand above; the owner has no answer for either,
    // so both states must outlast the update.
    menu.EnableMenuItem(kUnknown, MF_GRAYED);
    owner.enabled = {{kOpen, false}, {kSave, true}};
    owner.checked = kSave;

    menu.UpdateCommands(owner.m_hWnd);
    EXPECT_EQ(owner.asked, (std::vector<UINT>{kOpen, kSave, kClose, kUnknown})) << "a separator has no command";
    // A reference to the menu's own items, so the checks after the second update read the new
    // state. Index 1 is the separator.
    const std::vector<CPopupMenu::Item>& items = menu.Items();
    EXPECT_TRUE(items[0].grayed);
    EXPECT_FALSE(items[2].grayed);
    EXPECT_TRUE(items[2].checked);
    EXPECT_TRUE(items[3].checked) << "no answer: the check mark stays";
    EXPECT_TRUE(items[4].grayed) << "no answer: greyed by hand stays grey";

    owner.enabled = {{kOpen, true}, {kUnknown, true}};
    owner.checked = 0;
    menu.UpdateCommands(owner.m_hWnd);
    EXPECT_FALSE(items[0].grayed) << "an update enables again";
    EXPECT_FALSE(items[4].grayed);
}

TEST_F(CommandUpdateTest, WithoutAnOwnerNothingChanges)
{
    CPopupMenu menu;
    menu.AppendMenu(MF_STRING, kOpen, "&Abrir");
    menu.EnableMenuItem(kOpen, MF_GRAYED);
    // A handle whose window is already destroyed, to be treated like no owner at all.
    HWND gone = CreateWindowEx(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, 0, nullptr);
    DestroyWindow(gone);
    for (HWND target : {static_cast<HWND>(nullptr), gone}) {
        menu.UpdateCommands(target);
        EXPECT_TRUE(menu.Items()[0].grayed);
    }
    // The owner has no entry for kOpen and its `checked` is 0, so it calls neither Enable nor
    // SetCheck, and DoUpdate reports that as false.
    CCmdUI cmdUI(kOpen, true, false);
    EXPECT_FALSE(cmdUI.DoUpdate(owner.m_hWnd)) << "an owner that says nothing";
    EXPECT_TRUE(cmdUI.IsEnabled());
}

TEST_F(CommandUpdateTest, IdleUpdatesShownBarsFromTheirOwner)
{
    CToolBar shown, hidden;
    MakeBar(shown, true);
    MakeBar(hidden, false);
    owner.enabled = {{kSave, false}};
    UpdateToolBarsAtIdle();
    EXPECT_FALSE(shown.IsButtonEnabled(kSave));
    EXPECT_TRUE(shown.IsButtonEnabled(kOpen));
    EXPECT_TRUE(hidden.IsButtonEnabled(kSave)) << "a hidden bar waits until it shows";

    owner.enabled = {{kSave, true}};
    {
        // Destroyed at the end of this block, before the next idle pass.
        CToolBar gone;
        MakeBar(gone, true);
    }
    UpdateToolBarsAtIdle(); // a bar that is gone is not asked about
    EXPECT_TRUE(shown.IsButtonEnabled(kSave));

    // Only `other` has an answer for kOpen; `owner`, still the parent, knows just kSave. A greyed
    // kOpen therefore shows who was asked.
    Owner other;
    other.enabled = {{kOpen, false}};
    shown.SetOwner(&other);
    UpdateToolBarsAtIdle();
    EXPECT_FALSE(shown.IsButtonEnabled(kOpen)) << "the owner set, not the parent, answers";
}

TEST_F(CommandUpdateTest, AClickAsksTheOwnerFirst)
{
    CToolBar bar;
    MakeBar(bar, true);
    Click(bar, kClose);
    EXPECT_EQ(owner.commands, std::vector<UINT>{kClose});
    owner.enabled = {{kClose, false}};
    Click(bar, kClose); // no idle came between the change and the click
    EXPECT_EQ(owner.commands, std::vector<UINT>{kClose}) << "a command that cannot run does nothing";
    EXPECT_FALSE(bar.IsButtonEnabled(kClose));
}
