#include "platform/ui/TrayIcon.h"

#include <gtest/gtest.h>

#include <cstring>

// The test display has no notification area: nothing can be put there, so
// a caller that minimises to it keeps its window on screen.
TEST(TrayIcon, WithoutANotificationAreaNoIconIsAdded)
{
    ASSERT_FALSE(ui::IsNotificationAreaAvailable());
    NOTIFYICONDATA data;
    data.uID = 1;
    data.uFlags = NIF_ICON | NIF_TIP;
    std::strcpy(data.szTip, "Melodara");
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &data));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, &data));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, &data));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, nullptr));
}
