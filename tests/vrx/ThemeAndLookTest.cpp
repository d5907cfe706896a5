#include "platform/ui/SysColors.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/ui/Window.h"
#include "vrx/UxTheme.h"
#include "vrx/VRXVisualManager.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(UxTheme, FrameControlsMapToThemeParts)
{
    struct Case {
        UINT type, state;
        const char* cls;
        int part, themeState;
    };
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
    EXPECT_EQ(CVRXVisualManager::GetEditState(normal), 0);
    EXPECT_EQ(CVRXVisualManager::GetEditState(readOnly), 2);
    EXPECT_EQ(CVRXVisualManager::GetEditState(disabled), 1);
    EXPECT_EQ(CVRXVisualManager::GetEditState(nullptr), 0);
    vm.m_editBk[1] = vm.m_editBk[2] = 0xF0F0F0;
    vm.m_editText[1] = 0xF0F0F0;
    EXPECT_EQ(vm.GetEditBkColor(readOnly), 0xF0F0F0u);
    EXPECT_EQ(vm.GetEditBkColor(normal), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(vm.GetEditTextColor(readOnly), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(vm.GetEditTextColor(disabled), 0xF0F0F0u);
    for (HWND h : {normal, readOnly, disabled})
        DestroyWindow(h);

    vm.SetTaskPaneBackgroundColors(CVRXVisualManager::NotSet, 0xCDCDCD);
    EXPECT_EQ(vm.m_taskPaneBk1, 0xCDCDCDu);
    vm.SetTasksGroupCaptionColors(0x000000, CVRXVisualManager::NotSet, CVRXVisualManager::NotSet,
                                  CVRXVisualManager::NotSet);
    EXPECT_EQ(vm.m_normalGroup1, 0x000000u);
    EXPECT_EQ(vm.m_specialGroup1, CVRXVisualManager::NotSet);
    vm.SetTasksGroupInteriorColors(0xE2DAD8, 0xFFFFFF);
    EXPECT_EQ(vm.m_groupInterior1, 0xFFFFFFu);
    EXPECT_EQ(vm.m_groupInterior2, 0xE2DAD8u);

    // The dialog colour comes from the global background; parent mode gives the button face.
    vm.GlobalBackground().SetGradient(0xFEFCFC, 0xEEF3F4, 1);
    EXPECT_EQ(vm.GetDialogBkColor(), 0xFEFCFCu);
    vm.GlobalBackground().m_fillMode = 2;
    EXPECT_EQ(vm.GetDialogBkColor(), GetSysColor(COLOR_BTNFACE));
}
