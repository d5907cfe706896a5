// The keyboard of a dialog whose buttons are skin buttons, with real keys:
// Enter, Esc and the marked letters.
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogManager.h"
#include "vrx/VRXImages.h"
#include "vrx/VRXSkinButton.h"
#include "vrx/VRXVisualManager.h"

#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

enum : UINT { IDD_KEYS = 9400, IDC_NAME_LABEL = 1001, IDC_NAME, IDC_NORMALIZE, IDC_TRY };

// Hears the commands; OK and Cancel leave the dialog open for the next key.
struct KeysDialog : CDialog {
    KeysDialog() : CDialog(IDD_KEYS) {}
    std::vector<int> commands;
    BOOL OnInitDialog() override
    {
        // Each skin button takes over the control that the template made under that id. The skin
        // is set only if that worked, since without it the button has no window.
        for (auto [button, id] : {std::pair{&m_ok, IDOK}, {&m_cancel, IDCANCEL}, {&m_try, int(IDC_TRY)}})
            if (button->SubclassDlgItem(static_cast<UINT>(id), this))
                button->SetSkin(CVRXVisualManager::GetInstance().GetButtonSkinId(), 7);
        return TRUE;
    }
    void OnOK() override { commands.push_back(IDOK); }
    void OnCancel() override { commands.push_back(IDCANCEL); }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // The Probar button has no virtual handler as OK and Cancel have, so its command is picked
        // out here by the id in the low word. OK and Cancel are left to their handlers; recording
        // them here too would list them twice.
        if (message == WM_COMMAND && LOWORD(static_cast<DWORD>(wParam)) == IDC_TRY)
            commands.push_back(IDC_TRY);
        return CDialog::OnWndMsg(message, wParam, lParam, result);
    }
    CVRXSkinButton m_ok, m_cancel, m_try;
};

class DialogKeys : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Done before any dialog of the suite is created, as the skin buttons take their skin
        // while the dialog initializes.
        RegisterFrameworkImages();
        constexpr DWORD tab = WS_TABSTOP;
        RegisterDialogTemplate(DialogTemplate{IDD_KEYS, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 200, 80, "Teclas",
                                              {
                                                  {IDC_NAME_LABEL, "Static", "&Nombre:", SS_LEFT, 8, 10, 40, 10},
                                                  {IDC_NAME, "Edit", "", ES_AUTOHSCROLL | tab, 50, 8, 140, 14},
                                                  {IDC_NORMALIZE, "Button", "No&rmalizar", BS_AUTOCHECKBOX | tab, 8,
                                                   30, 80, 12},
                                                  {IDC_TRY, "Button", "&Probar", BS_PUSHBUTTON | tab, 8, 58, 50, 14},
                                                  {IDOK, "Button", "&Aceptar", BS_DEFPUSHBUTTON | tab, 86, 58, 50, 14},
                                                  {IDCANCEL, "Button", "&Cancelar", BS_PUSHBUTTON | tab, 140, 58, 50,
                                                   14},
                                              }});
    }
    void SetUp() override
    {
        ASSERT_TRUE(dialog.Create());
        dialog.ShowWindow(SW_SHOW);
        ASSERT_TRUE(waitFor([&] { return WxWidgetOf(dialog.m_hWnd)->IsShownOnScreen(); }));
        // The keys are real input and go to the active window, so the dialog is brought to the
        // front and given time to settle before a test presses anything.
        WxWidgetOf(dialog.m_hWnd)->Raise();
        pump(200);
    }
    void TearDown() override
    {
        // GoogleTest builds a new fixture, and with it a new dialog, for each test; the old window
        // has to be gone before the next one wants the keyboard.
        dialog.DestroyWindow();
        pump(50);
    }
    HWND item(int id) const { return ::GetDlgItem(dialog.m_hWnd, id); }
    // The ASSERT ends only this helper, so the test goes on after a failure; the id in the message
    // tells which control did not get the focus.
    void focus(int id)
    {
        ::SetFocus(item(id));
        ASSERT_TRUE(waitFor([&] { return GetFocus() == item(id); })) << id;
    }
    // The commands a key gave once the dialog had time for them.
    std::vector<int> commandsOf(int key, int modifiers = wxMOD_NONE)
    {
        // Drops what earlier keys left. The result of the wait is ignored on purpose: where no
        // command is expected it simply runs out. The extra pump lets a second command arrive, so
        // a key handled twice shows as {IDOK, IDOK} and not as a pass.
        dialog.commands.clear();
        pressKey(key, modifiers);
        waitFor([&] { return !dialog.commands.empty(); }, 1500);
        pump(100);
        return dialog.commands;
    }

    KeysDialog dialog;
};

using Commands = std::vector<int>;

} // namespace

TEST_F(DialogKeys, EnterPressesTheFocusedOrTheDefaultButtonAndEscCancels)
{
    // Enter goes to the focused control if that is a push button, otherwise to the default one:
    // the edit and the check box both give IDOK, while Cancelar gives IDCANCEL. Esc cancels
    // wherever the focus is.
    struct Case {
        int focused, key;
        Commands given;
    } cases[] = {
        {IDC_NAME, WXK_RETURN, {IDOK}},
        {IDC_NORMALIZE, WXK_RETURN, {IDOK}},
        {IDC_TRY, WXK_RETURN, {IDC_TRY}},
        {IDCANCEL, WXK_RETURN, {IDCANCEL}},
        {IDC_NAME, WXK_ESCAPE, {IDCANCEL}},
        {IDC_TRY, WXK_ESCAPE, {IDCANCEL}},
    };
    for (const Case& c : cases) {
        focus(c.focused);
        EXPECT_EQ(commandsOf(c.key), c.given) << "control " << c.focused << " key " << c.key;
    }
}

TEST_F(DialogKeys, ADisabledDefaultOrCancelButtonTakesNoKey)
{
    ::EnableWindow(item(IDOK), FALSE);
    ::EnableWindow(item(IDCANCEL), FALSE);
    // The edit takes no Enter for itself, so the key would go to the default button; with that one
    // disabled no command may come, and no other button may stand in.
    focus(IDC_NAME);
    EXPECT_EQ(commandsOf(WXK_RETURN), Commands{});
    EXPECT_EQ(commandsOf(WXK_ESCAPE), Commands{});
    // The focused button still takes Enter.
    focus(IDC_TRY);
    EXPECT_EQ(commandsOf(WXK_RETURN), Commands{IDC_TRY});
}

TEST_F(DialogKeys, AltAndTheMarkedLetterPressTicksOrLeadsOn)
{
    // Starts in the edit, so the letters have to work as shortcuts while a text field has the
    // focus.
    focus(IDC_NAME);
    EXPECT_EQ(commandsOf('p', wxMOD_ALT), Commands{IDC_TRY});
    EXPECT_EQ(commandsOf('a', wxMOD_ALT), Commands{IDOK});
    EXPECT_EQ(commandsOf('c', wxMOD_ALT), Commands{IDCANCEL});

    // KeysDialog records only OK, Cancel and Probar, so the list stays empty although the key
    // acts; the tick and the focus are the proof. The box starts unticked in the new dialog, so
    // one press must leave it checked.
    EXPECT_EQ(commandsOf('r', wxMOD_ALT), Commands{});
    EXPECT_EQ(::SendMessage(item(IDC_NORMALIZE), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(GetFocus(), item(IDC_NORMALIZE));
    // The label's letter leads to the control after it.
    EXPECT_EQ(commandsOf('n', wxMOD_ALT), Commands{});
    // A static cannot hold the focus, so the next control in template order gets it. The focus was
    // on the check box before, so this shows a real move.
    EXPECT_EQ(GetFocus(), item(IDC_NAME));
    // A letter no control marks does nothing; a disabled button's neither.
    ::EnableWindow(item(IDC_TRY), FALSE);
    // The same key gave IDC_TRY at the start of this test, so only the disabling can account for
    // the empty list.
    EXPECT_EQ(commandsOf('p', wxMOD_ALT), Commands{});
    EXPECT_EQ(commandsOf('z', wxMOD_ALT), Commands{});
}

TEST(DialogTabOrder, NextAndPreviousFollowTheTabStopsRoundTheEnd)
{
    // The ids give the template order. Control 1 is no tab stop, 3 and 4 are radio buttons with
    // the tab stop on 3 only, and 5 is hidden below.
    RegisterDialogTemplate(DialogTemplate{IDD_KEYS + 1, WS_POPUP | WS_CAPTION, 0, 0, 200, 80, "Orden",
                                          {
                                              {1, "Static", "&Nombre:", SS_LEFT, 8, 10, 40, 10},
                                              {2, "Edit", "", WS_TABSTOP, 50, 8, 140, 14},
                                              {3, "Button", "Uno", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 8, 30,
                                               40, 12},
                                              {4, "Button", "Dos", BS_AUTORADIOBUTTON, 50, 30, 40, 12},
                                              {5, "Button", "Oculto", BS_PUSHBUTTON | WS_TABSTOP, 8, 58, 50, 14},
                                              {6, "Button", "Listo", BS_PUSHBUTTON | WS_TABSTOP, 86, 58, 50, 14},
                                          }});
    CDialog dialog(IDD_KEYS + 1);
    ASSERT_TRUE(dialog.Create());
    auto at = [&](int id) { return ::GetDlgItem(dialog.m_hWnd, id); };
    dialog.ShowWindow(SW_SHOW);
    ::ShowWindow(at(5), SW_HIDE);
    ::SendMessage(at(4), BM_SETCHECK, BST_CHECKED, 0);
    struct Case {
        // Zero stands for no starting control and is passed as null: forward it gives the first
        // stop, 2, and backward the last, 6. From 6 forward the search wraps past the label to 2;
        // from 6 backward it skips the hidden 5 and lands on 4, the checked button, not on 3.
        int from;
        BOOL previous;
        int to;
    } cases[] = {
        {0, FALSE, 2}, {0, TRUE, 6}, {1, FALSE, 2}, {2, FALSE, 4}, // into the group at its checked button
        {4, FALSE, 6}, {6, FALSE, 2}, {6, TRUE, 4}, {2, TRUE, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetNextDlgTabItem(dialog.m_hWnd, c.from ? at(c.from) : nullptr, c.previous), at(c.to))
            << c.from << (c.previous ? " back" : " on");
    dialog.DestroyWindow();
}
