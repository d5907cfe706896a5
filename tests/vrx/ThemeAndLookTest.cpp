/*
 * Checks how classic control flags, system colours and desktop settings turn into a themed or
 * classic look. The CUxTheme tests cover the mapping to theme parts, opening and closing a theme,
 * and the choice of parent background; the CVRXVisualManager tests cover which colour or brush
 * applies when a setting is left unset or changes later. Visual-style availability and the
 * ClearType answer outlive a single call, so tests set or re-read them before relying on them.
 * Tests that create windows or a visual manager call ui::SetUiThread first.
 */
#include "platform/ui/SysColors.h"
#include "platform/ui/ThemeParts.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/ui/Window.h"
#include "vrx/UxTheme.h"
#include "vrx/VRXRegistry.h"
#include "vrx/VRXVisualManager.h"

#include "support/RegistryEnv.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(UxTheme, FrameControlsMapToThemeParts)
{
    struct Case {
        UINT type, state;
        const char* cls;
        int part, themeState;
    };
    // For buttons the base state is 1 normal, 2 hot, 3 pushed or 4 inactive, and a check or radio
    // button that is checked adds 4: checked and hot is 2 + 4 = 6, checked and inactive is 4 + 4 =
    // 8. A null class means the control has no themed form. The size grip uses its state for the
    // side instead, 2 with DFCS_SCROLLLEFT and 1 without.
    const Case cases[] = {
        {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED | DFCS_HOT, "BUTTON", 1, 3}, // pushed wins
        {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_INACTIVE, "BUTTON", 1, 4},
        {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_HOT, "BUTTON", 1, 2},
        {DFC_BUTTON, DFCS_BUTTONPUSH, "BUTTON", 1, 1},
        {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_HOT, "BUTTON", 3, 6},
        {DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED | DFCS_INACTIVE, "BUTTON", 2, 8},
        {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_PUSHED, "BUTTON", 3, 3},
        {DFC_BUTTON, DFCS_BUTTON3STATE, nullptr, 0, 0},
        {DFC_SCROLL, DFCS_SCROLLRIGHT, "COMBOBOX", 1, 1},
        {DFC_SCROLL, DFCS_SCROLLCOMBOBOX | DFCS_PUSHED, "COMBOBOX", 1, 3},
        {DFC_SCROLL, DFCS_SCROLLSIZEGRIP, "SCROLLBAR", 10, 1},
        {DFC_SCROLL, DFCS_SCROLLSIZEGRIP | DFCS_SCROLLLEFT, "SCROLLBAR", 10, 2},
        {DFC_SCROLL, DFCS_SCROLLLEFT, nullptr, 0, 0},
        {DFC_CAPTION, 0, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        ThemedFrameControl t = CUxTheme::MapFrameControl(c.type, c.state);
        SCOPED_TRACE(testing::Message() << c.type << "/" << std::hex << c.state);
        // With no theme class the part and state carry no meaning, so they are not compared.
        if (!c.cls) {
            EXPECT_EQ(t.themeClass, nullptr);
            continue;
        }
        ASSERT_NE(t.themeClass, nullptr);
        EXPECT_STREQ(t.themeClass, c.cls);
        EXPECT_EQ(t.part, c.part);
        EXPECT_EQ(t.state, c.themeState);
    }
}

TEST(UxTheme, ThemeObjectOpensKnownClassesOnlyWithVisualStyles)
{
    struct Case {
        bool styles;
        const char* classes;
        HRESULT opened;
    };
    const Case cases[] = {
        {true, "BUTTON", S_OK},
        {true, "Window;combobox", S_OK}, // the first class of the list that is known
        {true, "TREEVIEW", E_FAIL},
        {true, "", E_FAIL},
        {false, "BUTTON", E_FAIL},
    };
    for (const Case& c : cases) {
        ui::SetVisualStylesAvailable(c.styles);
        // The constructor opens a theme whenever styles are on, so a row that then fails to open
        // must also lose this one. IsOpen would stay true if Open kept the old theme on failure.
        CUxTheme theme(nullptr, nullptr, "SCROLLBAR");
        EXPECT_EQ(theme.IsOpen(), c.styles);
        EXPECT_EQ(theme.Open(nullptr, nullptr, c.classes), c.opened) << c.classes;
        EXPECT_EQ(theme.IsOpen(), c.opened == S_OK) << c.classes; // an earlier theme is closed first
    }
    // The last row left styles off, and without them the COMBOBOX theme would not open.
    ui::SetVisualStylesAvailable(true);
    CUxTheme theme(nullptr, nullptr, "COMBOBOX");
    EXPECT_EQ(theme.DrawBackground(2, 1, RECT{0, 0, 10, 10}, nullptr), E_FAIL); // no such part
    EXPECT_EQ(theme.Close(), S_OK);
    EXPECT_EQ(theme.Close(), S_OK);
    EXPECT_EQ(theme.DrawBackground(1, 1, RECT{0, 0, 10, 10}, nullptr), E_FAIL); // nothing open
}

TEST(VisualManager, DefaultsSubstitutesAndTheApplicationsValues)
{
    ui::SetUiThread();
    CVRXVisualManager vm;
    EXPECT_EQ(vm.GetButtonSkinId(), 28063u);
    vm.m_progressBk = 0xC1C1C1;
    EXPECT_EQ(vm.GetProgressTextColor(), 0xC1C1C1u); // follows the background when unset
    EXPECT_EQ(vm.GetProgressBarColor(), GetSysColor(COLOR_HIGHLIGHT));

    HWND normal = CreateWindowEx(0, "Edit", "", WS_CHILD, 0, 0, 10, 10, nullptr, 1, nullptr);
    HWND readOnly = CreateWindowEx(0, "Edit", "", WS_CHILD | ES_READONLY, 0, 0, 10, 10, nullptr, 2, nullptr);
    HWND disabled = CreateWindowEx(0, "Edit", "", WS_CHILD | ES_READONLY | WS_DISABLED, 0, 0, 10, 10, nullptr, 3, nullptr);
    // These numbers are also the indices into m_editBk and m_editText: 0 normal, 1 disabled, 2
    // read-only. Disabled wins over read-only, as the third window has both styles, and a null
    // window counts as normal.
    EXPECT_EQ(CVRXVisualManager::GetEditState(normal), 0);
    EXPECT_EQ(CVRXVisualManager::GetEditState(readOnly), 2);
    EXPECT_EQ(CVRXVisualManager::GetEditState(disabled), 1);
    EXPECT_EQ(CVRXVisualManager::GetEditState(nullptr), 0);
    // Entry 0 of the backgrounds and entry 2 of the texts stay unset, so the normal background and
    // the read-only text must fall back to the system colours.
    vm.m_editBk[1] = vm.m_editBk[2] = 0xF0F0F0;
    vm.m_editText[1] = 0xF0F0F0;
    EXPECT_EQ(vm.GetEditBkColor(readOnly), 0xF0F0F0u);
    EXPECT_EQ(vm.GetEditBkColor(normal), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(vm.GetEditTextColor(readOnly), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(vm.GetEditTextColor(disabled), 0xF0F0F0u);
    for (HWND h : {normal, readOnly, disabled})
        DestroyWindow(h);

    // When the first colour is NotSet, the second takes its place.
    vm.SetTaskPaneBackgroundColors(CVRXVisualManager::NotSet, 0xCDCDCD);
    EXPECT_EQ(vm.m_taskPaneBk1, 0xCDCDCDu);
    // Black is a real colour here and must not be mistaken for an unset one, so 0x000000 has to be
    // stored as given.
    vm.SetTasksGroupCaptionColors(0x000000, CVRXVisualManager::NotSet, CVRXVisualManager::NotSet,
                                  CVRXVisualManager::NotSet);
    EXPECT_EQ(vm.m_normalGroup1, 0x000000u);
    EXPECT_EQ(vm.m_specialGroup1, CVRXVisualManager::NotSet);
    // The arguments end up crosswise: the first, 0xE2DAD8, goes to m_groupInterior2 and the
    // second, 0xFFFFFF, to m_groupInterior1.
    vm.SetTasksGroupInteriorColors(0xE2DAD8, 0xFFFFFF);
    EXPECT_EQ(vm.m_groupInterior1, 0xFFFFFFu);
    EXPECT_EQ(vm.m_groupInterior2, 0xE2DAD8u);

    // The dialog colour comes from the global background; parent mode gives the button face.
    vm.GlobalBackground().SetGradient(0xFEFCFC, 0xEEF3F4, 1);
    // Of the two gradient colours, the dialog takes the first.
    EXPECT_EQ(vm.GetDialogBkColor(), 0xFEFCFCu);
    vm.GlobalBackground().m_fillMode = 2;
    EXPECT_EQ(vm.GetDialogBkColor(), GetSysColor(COLOR_BTNFACE));
}

TEST(VisualManager, BrushesFollowTheirColourSettings)
{
    ui::SetUiThread();
    CVRXVisualManager vm;
    HWND normal = CreateWindowEx(0, "Edit", "", WS_CHILD, 0, 0, 10, 10, nullptr, 1, nullptr);
    HWND readOnly = CreateWindowEx(0, "Edit", "", WS_CHILD | ES_READONLY, 0, 0, 10, 10, nullptr, 2, nullptr);
    vm.m_editBk[2] = 0xF0F0F0;
    BrushInfo info;
    HBRUSH normalBrush = vm.GetEditBkBrush(normal);
    ASSERT_TRUE(GetBrushInfo(normalBrush, info));
    EXPECT_EQ(info.kind, BrushInfo::Solid);
    EXPECT_EQ(info.colour, GetSysColor(COLOR_WINDOW));
    HBRUSH readOnlyBrush = vm.GetEditBkBrush(readOnly);
    ASSERT_TRUE(GetBrushInfo(readOnlyBrush, info));
    EXPECT_EQ(info.colour, 0xF0F0F0u);
    EXPECT_EQ(vm.GetEditBkBrush(readOnly), readOnlyBrush); // kept
    // The application changes a colour later: the state gets a brush of it.
    vm.m_editBk[2] = 0x123456;
    // A kept brush holds only as long as its colour setting does. The changed read-only colour
    // must show in the next brush handed out, while the normal state keeps the very same handle.
    ASSERT_TRUE(GetBrushInfo(vm.GetEditBkBrush(readOnly), info));
    EXPECT_EQ(info.colour, 0x123456u);
    EXPECT_EQ(vm.GetEditBkBrush(normal), normalBrush);

    vm.GlobalBackground().SetGradient(0xFEFCFC, 0xEEF3F4, 1);
    ASSERT_TRUE(GetBrushInfo(vm.GetDialogBkBrush(), info));
    EXPECT_EQ(info.colour, 0xFEFCFCu);
    for (HWND h : {normal, readOnly})
        DestroyWindow(h);
}

TEST(UxTheme, ClearTypeFromTheDesktopSettingsCachedUntilRetested)
{
    RegistryEnv env;
    const char* key = "Control Panel\\Desktop";
    EXPECT_FALSE(CUxTheme::IsClearTypeEnabled(true)); // absent
    ASSERT_EQ(CVRXRegistry::SetEntry(HKEY_CURRENT_USER, key, "FontSmoothingType", 2), S_OK);
    // The value is already 2 in the registry, yet the answer stays false, because only a call with
    // true reads the setting again.
    EXPECT_FALSE(CUxTheme::IsClearTypeEnabled()); // the cached answer
    EXPECT_TRUE(CUxTheme::IsClearTypeEnabled(true));
    struct Case {
        DWORD value;
        bool clearType;
    };
    // Only exactly 2 means ClearType. The row with 3 would fail under a "2 or more" comparison or
    // a test of that bit.
    for (Case c : {Case{1, false}, Case{0, false}, Case{2, true}, Case{3, false}}) {
        ASSERT_EQ(CVRXRegistry::SetEntry(HKEY_CURRENT_USER, key, "FontSmoothingType", c.value), S_OK);
        EXPECT_EQ(CUxTheme::IsClearTypeEnabled(true), c.clearType) << c.value;
    }
    // A text value is no DWORD.
    ASSERT_EQ(CVRXRegistry::SetEntry(HKEY_CURRENT_USER, key, "FontSmoothingType", "2"), S_OK);
    EXPECT_FALSE(CUxTheme::IsClearTypeEnabled(true));
}

TEST(UxTheme, ClassicLookWithClearTypeFillsMarkedButtonsOnly)
{
    ui::SetUiThread();
    RegistryEnv env;
    ASSERT_EQ(CVRXRegistry::SetEntry(HKEY_CURRENT_USER, "Control Panel\\Desktop", "FontSmoothingType", 2), S_OK);
    HWND parent = CreateWindowEx(0, "#32770", "", WS_POPUP, 0, 0, 100, 100, nullptr, 0, nullptr);
    HWND marked = CreateWindowEx(0, "Button", "", WS_CHILD, 0, 0, 10, 10, parent, 1, nullptr);
    HWND plain = CreateWindowEx(0, "Button", "", WS_CHILD, 0, 0, 10, 10, parent, 2, nullptr);
    CUxTheme::MarkThemeAwareButton(marked);
    EXPECT_TRUE(CUxTheme::IsThemeAwareButton(marked));
    EXPECT_FALSE(CUxTheme::IsThemeAwareButton(plain));
    ui::SetVisualStylesAvailable(false);
    // Passing true makes both answers fresh, so that one cached by an earlier test cannot decide
    // the branch taken below.
    CUxTheme::IsThemeEnabled(true);
    CUxTheme::IsClearTypeEnabled(true);
    AttributeDC dc; // no surface: the fill reports nothing, the result shows the branch
    EXPECT_EQ(CUxTheme::DrawParentBackground(marked, dc.GetHDC(), nullptr), S_OK);
    // Other controls get the parent's erasing, which this bare parent does not do.
    EXPECT_EQ(CUxTheme::DrawParentBackground(plain, dc.GetHDC(), nullptr), E_FAIL);
    ui::SetVisualStylesAvailable(true);
    CUxTheme::IsThemeEnabled(true);
    // With styles back on, the mark no longer leads to the fill, so the marked button fails just
    // as the plain one did.
    EXPECT_EQ(CUxTheme::DrawParentBackground(marked, dc.GetHDC(), nullptr), E_FAIL);
    // Destroying the parent also destroys its child windows, so the buttons need no call of their
    // own.
    DestroyWindow(parent);
    EXPECT_FALSE(CUxTheme::IsThemeAwareButton(marked)); // gone with its window
}
